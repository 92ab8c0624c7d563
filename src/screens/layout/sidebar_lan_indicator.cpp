#include "screens/layout/sidebar_lan_indicator.h"

#include "blocs/lan/lan_session_bloc.h"
#include "components/animation/spinner.h"
#include "components/buttons/icon_button.h"
#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "screens/lan/lan_style.h"
#include "screens/lan/lan_views.h"
#include "screens/layout/layout_style.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 18;
constexpr int kDot = 8;

QLabel *makeLabel(QWidget *parent, qreal opacity, QFont font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::withOpacity(style::colour::white, opacity));
    label->setPalette(palette);
    return label;
}
} // namespace

SidebarLanIndicator::SidebarLanIndicator(std::shared_ptr<LanSessionBloc> lan, QWidget *parent)
    : SideBarSlot(AppIcon::lan, lanstyle::colour::connected, QString(), parent)
    , m_lan(std::move(lan))
    , m_card(new QWidget(this))
    , m_clock(new SpinnerClock(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(style::spacing::m, style::spacing::sm, style::spacing::ml, 0);
    outer->addWidget(m_card);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(style::spacing::m, style::spacing::sm, style::spacing::m, style::spacing::sm);
    column->setSpacing(style::spacing::xs);

    auto *titleRow = new QHBoxLayout;
    titleRow->addSpacing(kDot + style::spacing::s);
    m_title = makeLabel(m_card, 1.0, style::bodyFont(style::fontSize::caption, QFont::Bold));
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto *addressRow = new QHBoxLayout;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_address = makeLabel(m_card, 0.6, mono);
    m_address->setObjectName(QStringLiteral("lanIndicatorAddress"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_copy = new IconButton(AppIcon::contentCopy, m_card);
    m_copy->setObjectName(QStringLiteral("lanIndicatorCopy"));
    m_copy->setIconSize(14);
    m_copy->setColour(style::withOpacity(style::colour::white, 0.7));
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(m_copy);
    column->addLayout(addressRow);

    m_progress = makeLabel(m_card, 0.5, style::bodyFont(10));
    m_progress->setObjectName(QStringLiteral("lanIndicatorProgress"));
    m_progress->setWordWrap(true);
    column->addWidget(m_progress);

    m_divider = new QFrame(m_card);
    m_divider->setFixedHeight(1);
    m_divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30);"));
    column->addWidget(m_divider);

    auto *actionRow = new QHBoxLayout;
    m_spinner = new Spinner(m_card, 12, 2);
    m_spinner->setColour(QColor::fromRgba(lanstyle::colour::busy));
    m_busyText = makeLabel(m_card, 0.4, style::bodyFont(style::fontSize::caption));
    m_disconnect = new QPushButton(m_card);
    m_disconnect->setObjectName(QStringLiteral("lanIndicatorDisconnect"));
    m_disconnect->setFlat(true);
    m_disconnect->setCursor(Qt::PointingHandCursor);
    m_disconnect->setFont(style::bodyFont(style::fontSize::caption, QFont::Bold));
    m_disconnect->setStyleSheet(
        QStringLiteral("QPushButton { color: #FF5252; border: none; text-align: left; padding: 2px 0; }"
                       "QPushButton:focus { text-decoration: underline; }"));
    actionRow->addWidget(m_spinner);
    actionRow->addWidget(m_busyText, 1);
    actionRow->addWidget(m_disconnect, 1);
    column->addLayout(actionRow);

    connect(m_copy, &IconButton::clicked, this, &SidebarLanIndicator::copyLanIp);
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_lan->add(LanSessionDisconnectEvent{}); });
    connect(m_clock, &SpinnerClock::phaseChanged, this, [this] { update(); });
    connect(m_lan.get(), &BlocBase::stateChanged, this, &SidebarLanIndicator::refresh);
    followLanguage(this, [this] { refresh(); });
    refresh();
}

void SidebarLanIndicator::refresh()
{
    const TextCatalog &texts = appTexts();
    const LanIndicatorView view = lanIndicatorView(m_lan->state(), texts);
    m_colour = view.colour;
    m_busy = view.busy;
    setTitle(texts.lan().virtualLan());
    setToolTip(view.tooltip);
    m_title->setText(texts.lan().virtualLan());
    m_address->setText(view.address);
    m_address->setVisible(!view.address.isEmpty());
    m_copy->setVisible(!view.address.isEmpty());
    m_copy->setDescription(texts.utils().copy());
    m_progress->setText(view.progress);
    m_progress->setVisible(!view.progress.isEmpty());
    m_spinner->setVisible(view.busy);
    m_busyText->setText(view.busyText);
    m_busyText->setVisible(view.busy);
    m_disconnect->setText(texts.lan().disconnect());
    m_disconnect->setVisible(view.disconnect);
    runClock();
    updateGeometry();
    update();
}

void SidebarLanIndicator::setExpanded(bool expanded)
{
    SideBarSlot::setExpanded(expanded);
    m_card->setVisible(expanded);
    runClock();
}

void SidebarLanIndicator::runClock()
{
    // Only the collapsed badge paints the clock's spinner; the card has a spinner of its own.
    m_clock->setRunning(isVisible() && !expanded() && m_busy);
}

void SidebarLanIndicator::showEvent(QShowEvent *event)
{
    SideBarSlot::showEvent(event);
    m_card->setVisible(expanded());
    runClock();
}

void SidebarLanIndicator::hideEvent(QHideEvent *event)
{
    SideBarSlot::hideEvent(event);
    runClock();
}

QSize SidebarLanIndicator::sizeHint() const
{
    if (!expanded())
        return {layoutstyle::size::sideBarCollapsed, layoutstyle::size::slotBadge + style::spacing::sm};
    const QSize card = m_card->sizeHint();
    return {layoutstyle::size::sideBarCollapsed, card.height() + style::spacing::sm};
}

void SidebarLanIndicator::copyLanIp()
{
    const std::optional<QString> &ip = m_lan->state().ip;
    if (!ip)
        return;
    QGuiApplication::clipboard()->setText(*ip);
    showSuccessToast(this, appTexts().lan().ipCopied(), std::chrono::seconds(3));
}

void SidebarLanIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(m_colour);
    if (!expanded()) {
        const qreal outer = layoutstyle::size::slotBadge;
        const qreal inner = layoutstyle::size::slotBadgeInner;
        const QPointF centre(width() / 2.0, style::spacing::sm + outer / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::withOpacity(lanstyle::colour::accent, 0.15));
        painter.drawEllipse(centre, outer / 2, outer / 2);
        painter.setBrush(colour);
        painter.drawEllipse(centre, inner / 2, inner / 2);
        const QRectF icon(centre.x() - kIconSize / 2.0, centre.y() - kIconSize / 2.0, kIconSize, kIconSize);
        if (m_busy)
            paintSpinnerArc(painter, icon, m_clock->phase(), style::withOpacity(style::colour::black, 0.54), 2);
        else
            paintIcon(painter, icon, AppIcon::lan, QColor::fromRgba(style::colour::black));
        return;
    }
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(style::withOpacity(lanstyle::colour::accent, 0.2), 1));
    painter.setBrush(style::withOpacity(style::colour::white, 0.06));
    painter.drawRoundedRect(card, style::radius::menu, style::radius::menu);
    // The status dot with its glow, left of the title.
    const QRect title = m_title->geometry().translated(m_card->pos());
    const QPointF dot(card.left() + style::spacing::m + kDot / 2.0, title.center().y() + 0.5);
    painter.setPen(Qt::NoPen);
    QRadialGradient glow(dot, kDot);
    glow.setColorAt(0, style::withOpacity(m_colour, 0.6));
    glow.setColorAt(1, style::withOpacity(m_colour, 0));
    painter.setBrush(glow);
    painter.drawEllipse(dot, kDot, kDot);
    painter.setBrush(colour);
    painter.drawEllipse(dot, kDot / 2.0, kDot / 2.0);
}
