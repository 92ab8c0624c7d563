/*
 * Builds two stacked boxes, a tips list under a title and a privacy note, with no text in them.
 * The constructor lays out the fixed parts and leaves the tips column empty; setTexts then fills
 * in the wording and adds a row for each tip that has none yet. Calling it again, for instance
 * with another language, reuses the existing rows. The icons and bullet dots are painted by one
 * small local widget.
 */
#include "screens/settings/report_tips_panel.h"

#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "screens/settings/settings_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// A small painted icon box or dot.
class Glyph : public QWidget
{
public:
    Glyph(std::optional<AppIcon> icon, QSize size, QColor colour, QColor background, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
        , m_background(background)
        , m_radius(radius)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A fully transparent background skips the box, which is how the lock icon is drawn bare.
        if (m_background.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_background);
            painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
        if (m_icon) {
            // The icon is at most 18 wide and is centred. In the 38 by 38 box it starts at (38 -
            // 18) / 2 = 10; in the 18 by 18 one it starts at 0 and fills the widget.
            const qreal side = std::min(width(), height()) <= 18 ? std::min(width(), height()) : 18;
            const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
            paintIcon(painter, box, *m_icon, m_colour);
        }
    }

private:
    std::optional<AppIcon> m_icon;
    QColor m_colour;
    QColor m_background;
    qreal m_radius;
};

// The label starts empty and belongs to the given parent; the caller only has to place it in a
// layout.
PlainText *bodyText(int size, qreal opacity, QWidget *parent)
{
    auto *text = new PlainText({}, parent);
    text->setTextFont(style::bodyFont(size));
    text->setColour(style::withOpacity(style::colour::white, opacity));
    text->setWordWrap(true);
    return text;
}

} // namespace

ReportTipsPanel::ReportTipsPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("report_tips_panel"));
    auto *tipsBox = new SettingsPanel(style::withOpacity(style::colour::white, 0.03),
                                      style::withOpacity(style::colour::white, 0.07), 16, this);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new Glyph(AppIcon::lightbulbOutline, QSize(38, 38), QColor(style::colour::blue),
                                style::withOpacity(style::colour::blue, 0.12), 10, tipsBox));
    m_title = new PlainText({}, tipsBox);
    m_title->setTextFont(style::bodyFont(16, QFont::DemiBold));
    m_title->setColour(Qt::white);
    header->addWidget(m_title, 1);
    // Stays empty until setTexts adds rows, and is kept as a member for that purpose.
    m_tipsLayout = new QVBoxLayout;
    m_tipsLayout->setSpacing(14);
    auto *tipsColumn = new QVBoxLayout(tipsBox);
    tipsColumn->setContentsMargins(24, 24, 24, 24);
    tipsColumn->setSpacing(0);
    tipsColumn->addLayout(header);
    tipsColumn->addSpacing(20);
    tipsColumn->addLayout(m_tipsLayout);

    auto *privacyBox = new SettingsPanel(style::withOpacity(style::colour::white, 0.02),
                                         style::withOpacity(style::colour::white, 0.05), 12, this);
    auto *privacyRow = new QHBoxLayout(privacyBox);
    privacyRow->setContentsMargins(16, 16, 16, 16);
    privacyRow->setSpacing(12);
    privacyRow->addWidget(new Glyph(AppIcon::lockOutline, QSize(18, 18), style::withOpacity(style::colour::white, 0.24),
                                    Qt::transparent, 0, privacyBox),
                          0, Qt::AlignTop);
    m_privacy = bodyText(12, 0.30, privacyBox);
    m_privacy->setObjectName(QStringLiteral("report_privacy_note"));
    privacyRow->addWidget(m_privacy, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(tipsBox);
    layout->addWidget(privacyBox);
    // Takes up spare height, so both boxes stay at the top when the panel is taller than they
    // need.
    layout->addStretch(1);
}

void ReportTipsPanel::setTexts(const QString &title, const QStringList &tips, const QString &privacyNote)
{
    m_title->setText(title);
    m_privacy->setText(privacyNote);
    // Rows are added but never removed. Going from two tips to three builds one row; going from
    // three to two builds none.
    while (m_tips.size() < tips.size()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // The title's parent is the tips box, so new rows get the same parent as the rest of that
        // box.
        auto *dotBox = new QWidget(m_title->parentWidget());
        dotBox->setFixedSize(6, 14);
        // A radius of 3 on a 6 by 6 square gives a round dot. It is moved down 6 inside its 14
        // high holder, so it covers heights 6 to 12, beside the first line of the tip.
        new Glyph(std::nullopt, QSize(6, 6), Qt::transparent, QColor(style::colour::blue), 3, dotBox);
        // The dot is the holder's one child, so the search by type finds it.
        dotBox->findChild<QWidget *>()->move(0, 6);
        row->addWidget(dotBox, 0, Qt::AlignTop);
        PlainText *tip = bodyText(13, 0.54, m_title->parentWidget());
        row->addWidget(tip, 1);
        m_tipsLayout->addLayout(row);
        m_tips << tip;
    }
    // The loop runs over the rows, not the new list. For a row past the list's end, value returns
    // an empty string where plain indexing would be out of range.
    for (int i = 0; i < m_tips.size(); ++i)
        m_tips[i]->setText(tips.value(i));
}

// Gives one entry per row built so far, so rows left over from a longer list are included.
QStringList ReportTipsPanel::tips() const
{
    QStringList texts;
    for (const PlainText *tip : m_tips)
        texts << tip->text();
    return texts;
}
