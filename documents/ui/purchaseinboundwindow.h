#pragma once
// 采购入库: the purchase inbound window, the document window configured by the purchase
// inbound kind.

#include "documents/ui/documentwindow.h"

class TFrmcgrk : public documents::DocumentWindow {
    Q_OBJECT
public:
    TFrmcgrk(store::LoginContext& ctx, Tdm* dm, std::unique_ptr<shell::ModuleLock> lock,
             QWidget* parent = nullptr);
};
