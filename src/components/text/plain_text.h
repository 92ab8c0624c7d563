#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class EntryFade;

// A text in a given font, colour and alignment, wrapped to the width it gets.
// It paints itself so that it can fade in after a delay. Measured and painted is the text's
// displayText(): a text of any length lays out in well under a frame.
class PlainText : public QWidget
{
    Q_OBJECT

public:
    explicit PlainText(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextFont(const QFont &font);
    void setColour(const QColor &colour);
    void setAlignment(Qt::Alignment alignment);
    void setLetterSpacing(qreal spacing);
    void setWordWrap(bool wrap);
    // Fades in after the delay, from the first show on.
    void setFadeIn(std::chrono::milliseconds delay);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int flags() const;
    void forgetMeasures();

    QString m_text;
    QString m_shown;
    QColor m_colour = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = true;
    EntryFade *m_fade = nullptr;
    // The last measures, until the text, font or wrapping changes. Layouts settle by asking
    // for the height at a few widths in turn, so a few are kept.
    struct Height {
        int width = -1;
        int height = 0;
    };
    mutable std::optional<QSize> m_sizeHint;
    mutable std::array<Height, 8> m_heights;
    mutable std::size_t m_nextHeight = 0;
};
