#pragma once
// The two kinds of button the navigation desktop is made of: the function captions of a page
// (a picture over its caption, or beside it when compact) and the section captions of the
// side bar. Both paint themselves in the desktop's colours of the theme.

#include <QAbstractButton>

namespace shell {

// A clickable caption of a desktop page: an icon tile with the caption under it. Pointing
// at it paints the caption red; leaving restores its colour.
class NavCaption : public QAbstractButton {
    Q_OBJECT
public:
    NavCaption(const QString& routeId, const QString& text, QWidget* parent = nullptr);
    const QString& routeId() const { return m_routeId; }
    bool hovered() const { return m_hover; }
    void resetHover();
    // A compact caption: a small picture beside the text, for pages with many captions.
    void setCompact(bool compact);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_routeId;
    bool m_hover = false;
    bool m_compact = false;
};

// A section caption of the left column; it carries its page number and swaps its marker
// while pointed at.
class SectionCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    SectionCaptionButton(const QString& text, int page, QWidget* parent = nullptr);
    int page() const { return m_page; }
    bool hovered() const { return m_hover; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_page;
    bool m_hover = false;
};

} // namespace shell
