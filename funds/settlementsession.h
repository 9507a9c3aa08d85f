#pragma once
// SettlementSession: everything the settlement windows (TFcgjs, TFxsjs) do that is not a
// widget - the party list with its balance column, the document list of the current party,
// the marks and the selected total, 全选, 取消, 刷新 and 结算 (settlement.h). The window shows
// parties() and documents() in its two grids, the caption of its kind, and
// selectedTotal() after "已选结算总额:"; it paints a marked document (Qt::CheckStateRole of
// the mark column) light green and the current row dark green itself.
//
// Typical window code:
//   session.open();                                         // on show
//   // current row of the party grid changed: session.setCurrentParty(row)
//   // click on any cell of a document: session.toggle(row)
//   // 全选 / 取消: session.markAll() / session.unmarkAll();  刷新: session.refresh()
//   // 结算: frame::Result q = session.settleQuestion();
//   //       if (q.ok() && ask(q.prompt)) show(session.settle()); else show(q)
//
// The selected total is the sum of the marked documents' amounts; it is 0 whenever the
// document list is read again (another party, 刷新, after 结算).

#include "frame/core/result.h"
#include "funds/settlement.h"
#include "store/logincontext.h"

#include <QAbstractTableModel>
#include <QObject>

namespace funds {

// The party list: code, name, telephone, unsettled, prepaid, balance, and the address and
// category the window hides.
class PartyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Code = 0,
        Name,
        Phone,
        Unsettled,
        Prepaid,
        Balance,
        Address,
        Category,
        ColumnCount
    };

    PartyListModel(const SettlementKind& kind, QObject* parent = nullptr);

    void setRows(const QVector<PartyRow>& rows);
    const QVector<PartyRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const SettlementKind& m_kind;
    QVector<PartyRow> m_rows;
};

// The document list: mark, date, number, status, party code, quantity, amount. The mark
// column answers Qt::CheckStateRole; no cell is editable (a click toggles through the
// session).
class OpenDocumentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Mark = 0, Date, Number, Status, Party, Quantity, Amount, ColumnCount };

    OpenDocumentsModel(const SettlementKind& kind, QObject* parent = nullptr);

    void setRows(const QVector<OpenDocument>& rows);
    const QVector<OpenDocument>& rows() const { return m_rows; }
    // Sets the marks of `row` (all rows when -1) and tells the views.
    void setMarked(int row, bool marked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const SettlementKind& m_kind;
    QVector<OpenDocument> m_rows;
};

class SettlementSession : public QObject {
    Q_OBJECT
public:
    // `ctx` must stay open for the session's life.
    SettlementSession(const SettlementKind& kind, const store::LoginContext& ctx,
                      QObject* parent = nullptr);

    const SettlementKind& kind() const { return m_kind; }
    PartyListModel* parties() { return m_parties; }
    OpenDocumentsModel* documents() { return m_documents; }

    // Reads the party list and shows the first party's documents. Throws store::DbError.
    void open();
    // 刷新: reads both lists again, staying on the current party while it is listed (else
    // the first one); the total returns to 0. Throws store::DbError.
    void refresh();

    // The current row of the party list (-1: the list is empty) and its party.
    int currentParty() const { return m_current; }
    const PartyRow* party() const;
    // Makes `row` the current party and reads its documents, unmarked; the total returns to
    // 0. False (nothing changed) for a row that is not listed. Throws store::DbError.
    bool setCurrentParty(int row);

    // Marking: a click on a document toggles its mark (false for a row that is not listed:
    // a click on an empty list does nothing); 全选 marks every listed document, 取消 none.
    bool toggle(int row);
    void markAll();
    void unmarkAll();
    // "已选结算总额:": the sum of the marked documents' amounts.
    double selectedTotal() const { return m_total; }

    // 结算, first step: the prepaid test against the party's prepaid amount as stored now,
    // then the zero test; Refused with their prompt, or Done carrying the confirmation to
    // ask (settlement.h). Nothing without a current party.
    frame::Result settleQuestion() const;
    // 结算 after the confirmation: settleDocuments for the marked documents. Done: both
    // lists are read again (the settled documents leave the list). Refused because listed
    // documents changed meanwhile: both lists are read again as well, so the window shows
    // what is stored; other refusals and failures leave everything as it was.
    frame::Result settle();

signals:
    // The party list was read again (new amounts, maybe other rows).
    void partiesChanged();
    // The current party or its document list changed.
    void documentsChanged();
    // The selected total changed.
    void totalChanged(double total);

private:
    void reload(const QString& keepParty);
    void recomputeTotal();

    const SettlementKind& m_kind;
    const store::LoginContext& m_ctx;
    PartyListModel* m_parties = nullptr;
    OpenDocumentsModel* m_documents = nullptr;
    int m_current = -1;
    double m_total = 0;
};

} // namespace funds
