#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <QList>
#include <QStringList>

#include <array>
#include <utility>

class LinkButton;
class QTextLayout;

// A long text shown to a line limit at first, its last shown line cut with an ellipsis and a
// "Show more" link under it; expanded, the whole text with "Show less". The link shows only
// when the text does not fit the limit at the width it gets. Collapsed, only the lines up
// to the limit are laid out, however long the text. Texts of the links come from the
// catalog and follow the language. With web links shown, the addresses in the text are
// drawn in the link colour and said by linkActivated when clicked, or, reached with Tab,
// with Enter or Space.
class ExpandableText : public QWidget
{
    Q_OBJECT

public:
    explicit ExpandableText(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextFont(const QFont &font);
    void setColour(const QColor &colour);
    // Lines shown while collapsed (at least 1).
    void setLineLimit(int lines);
    int lineLimit() const { return m_lineLimit; }
    // Line height as a multiple of the font's height; 0: the font's own line spacing.
    void setLineHeight(qreal factor);
    void setLinkColour(const QColor &colour);
    // Put before the link texts, as in "↓ Show more".
    void setLinkPrefixes(const QString &more, const QString &less);
    // A click on the text itself also expands and collapses it.
    void setTextToggles(bool toggles);
    void setWebLinksShown(bool shown);
    // The web links in the shown part of the text, in text order.
    QStringList shownLinks() const;
    // Where the shown link at index is drawn (its first line), empty when it is not shown.
    QRect linkRect(int index) const;
    // The link the keyboard is on, or -1.
    int focusedLink() const { return m_focusedLink; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // True when the text has more lines than the limit at the current width.
    bool overflows() const;
    LinkButton *link() const { return m_link; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void expandedChanged(bool expanded);
    // The text of a web link the user opened, as typed ("www." included).
    void linkActivated(const QString &linkText);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Measure {
        int width = -1;
        int lines = 0; // counted up to the limit + 1 while collapsed
    };
    // The lines of the text at width, stopping after stopAfter lines (0: all).
    int countLines(int width, int stopAfter) const;
    const Measure &measure(int width) const;
    int lineHeight() const;
    int textHeight(int width) const;
    void retranslate();
    void forgetMeasures();
    void placeLink();
    // The lines of the text as painted (up to the limit while collapsed), with the link formats.
    void layOut(QTextLayout &layout) const;
    // Indexes into m_links of the links that start in the shown lines.
    int shownLinkCount() const;
    QList<QRect> spanRects(int start, int length) const;
    int linkAt(const QPoint &point) const;
    void updateLinks();

    QString m_text;
    QString m_layoutText;
    QColor m_colour = Qt::white;
    QColor m_linkColour;
    QString m_morePrefix;
    QString m_lessPrefix;
    int m_lineLimit = 3;
    qreal m_lineHeight = 0;
    bool m_expanded = false;
    bool m_textToggles = false;
    bool m_webLinks = false;
    QList<std::pair<int, int>> m_links; // {start, length} in the text
    int m_focusedLink = -1;
    LinkButton *m_link;
    mutable std::array<Measure, 4> m_measures;
    mutable std::size_t m_nextMeasure = 0;
};
