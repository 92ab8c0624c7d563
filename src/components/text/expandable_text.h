#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>

class LinkButton;

// A long text shown to a line limit at first, its last shown line cut with an ellipsis and a
// "Show more" link under it; expanded, the whole text with "Show less". The link shows only
// when the text does not fit the limit at the width it gets. Collapsed, only the lines up
// to the limit are laid out, however long the text. Texts of the links come from the
// catalog and follow the language.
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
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
    LinkButton *m_link;
    mutable std::array<Measure, 4> m_measures;
    mutable std::size_t m_nextMeasure = 0;
};
