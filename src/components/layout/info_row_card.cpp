/*
 * Shows an icon, a wrapping line of three labels and a group of trailing controls in one row. The
 * labels and controls are widgets placed by layouts, while the icon is painted by paintEvent into
 * room the constructor leaves free. Both sides rely on kIconSize and the same left margin, so a
 * change to one must be made in the other.
 */
#include "components/layout/info_row_card.h"

#include "components/layout/flow_layout.h"
#include "components/style/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kIconSize = 18;
constexpr int kTitleSize = 13;
constexpr int kStatusSize = 12;

QLabel *makeLabel(QWidget *parent, qreal opacity, int size, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setFont(style::bodyFont(size, weight));
    // Works on a copy of the palette, which takes effect only when set back. WindowText is the
    // role a QLabel draws its plain text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::withOpacity(style::colour::white, opacity));
    label->setPalette(palette);
    return label;
}
} // namespace

InfoRowCard::InfoRowCard(AppIcon icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(style::colour::white)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style::spacing::l, style::spacing::s, style::spacing::l, style::spacing::s);
    row->setSpacing(style::spacing::m);
    // The icon is painted in this space.
    // A spacer gets no spacing after it: the gap is part of it.
    row->addSpacing(kIconSize + style::spacing::m);

    // Created without a parent because it becomes the layout of lineHolder below, not of the card.
    auto *line = new FlowLayout(nullptr, style::spacing::s, style::spacing::xxs);
    m_title = makeLabel(this, 1.0, kTitleSize, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("infoRowTitle"));
    m_separator = makeLabel(this, 0.3, kTitleSize, QFont::Normal);
    m_separator->setText(QStringLiteral("—"));
    m_separator->setAccessibleName(QString());
    m_status = makeLabel(this, 0.6, kStatusSize, QFont::Normal);
    m_status->setObjectName(QStringLiteral("infoRowStatus"));
    line->addWidget(m_title);
    line->addWidget(m_separator);
    line->addWidget(m_status);
    auto *lineHolder = new QWidget(this);
    // Setting the layout also moves the three labels from the card to the holder as their parent.
    lineHolder->setLayout(line);
    // Together with the stretch of 1 this gives the line the width left over, which pushes the
    // trailing controls to the right edge and leaves the labels as much room as possible before
    // they wrap.
    lineHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(lineHolder, 1, Qt::AlignVCenter);

    // Starts empty and is filled by addTrailing; the row owns it once it is added.
    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(style::spacing::s);
    row->addLayout(m_trailing);
}

void InfoRowCard::setIconColour(QRgb colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    // The icon is no widget, so the card must ask for its own repaint; the labels see to theirs
    // when their text is set.
    update();
}

void InfoRowCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void InfoRowCard::setStatus(const QString &status)
{
    m_status->setText(status);
}

void InfoRowCard::addTrailing(QWidget *control)
{
    m_trailing->addWidget(control, 0, Qt::AlignVCenter);
}

QString InfoRowCard::title() const
{
    return m_title->text();
}

QString InfoRowCard::status() const
{
    return m_status->text();
}

void InfoRowCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically by hand, as no layout places it: a card 40 high puts the icon at 11. The
    // left edge repeats the row's left margin.
    const QRectF icon(style::spacing::l, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintIcon(painter, icon, m_icon, QColor::fromRgba(m_colour));
}
