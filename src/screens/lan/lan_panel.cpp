/*
 * Shows the LAN session as one card row and turns clicks into events for the session's bloc.
 * Control runs in a circle: a click adds a connect or disconnect event, the bloc's stateChanged
 * signal calls refresh(), and refresh() lets lanPanelView() decide what to show and writes that
 * into the widgets. The click handlers leave the row's widgets alone. A language change goes
 * through the same refresh(), so texts and state are written together.
 */
#include "screens/lan/lan_panel.h"

#include "blocs/lan/lan_session_bloc.h"
#include "components/animation/spinner.h"
#include "components/buttons/icon_button.h"
#include "components/feedback/feedback.h"
#include "components/i18n/language_follower.h"
#include "components/layout/info_row_card.h"
#include "components/style/app_style.h"
#include "screens/lan/lan_style.h"
#include "screens/lan/lan_views.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kCopyIcon = 18;
constexpr int kSpinner = 16;
constexpr int kButtonRadius = 18;
constexpr int kButtonText = 13;

// Takes red, green and blue from the colour and the alpha from the opacity, ignoring the colour's
// own alpha byte. 0xFF7C4DFF at 0.2 becomes "rgba(124, 77, 255, 0.2)".
QString rgba(QRgb colour, qreal opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)).arg(opacity);
}

// The first arg() call fills %1 and %2 together; each later call fills the lowest number still
// left, so radius, vertical padding, horizontal padding and disabled colour must stay in this
// order. The focus border reuses the text colour through %2.
QString buttonSheet(QRgb tint, qreal tintOpacity, QRgb text)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                          " padding: %4px %5px; }"
                          "QPushButton:focus { border: 1px solid %2; }"
                          "QPushButton:disabled { color: %6; }")
        .arg(rgba(tint, tintOpacity), rgba(text, 1.0))
        .arg(kButtonRadius)
        .arg(style::spacing::sm)
        .arg(style::spacing::l)
        .arg(rgba(text, 0.5));
}
} // namespace

// The spinner is created inside the button, so m_button must stay declared before m_spinner in the
// class: members are built in that order.
LanPanel::LanPanel(std::shared_ptr<LanSessionBloc> lan, QString matchId, QWidget *parent)
    : QWidget(parent)
    , m_lan(std::move(lan))
    , m_matchId(std::move(matchId))
    , m_card(new InfoRowCard(AppIcon::lan, this))
    , m_copy(new IconButton(AppIcon::contentCopy, this))
    , m_button(new QPushButton(this))
    , m_spinner(new Spinner(m_button, kSpinner, 2))
{
    setObjectName(QStringLiteral("lanPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    m_card->statusLabel()->setObjectName(QStringLiteral("lanPanelStatus"));
    m_copy->setObjectName(QStringLiteral("lanCopyButton"));
    m_copy->setIconSize(kCopyIcon);
    m_copy->setColour(style::withOpacity(style::colour::white, 0.7));
    m_button->setObjectName(QStringLiteral("lanToggleButton"));
    m_button->setFont(style::bodyFont(kButtonText, QFont::Bold));
    m_button->setCursor(Qt::PointingHandCursor);
    // The button draws its text itself; this layout holds only the spinner and centres it over the
    // same area.
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->setColour(QColor::fromRgba(lanstyle::colour::idle));
    m_card->addTrailing(m_copy);
    m_card->addTrailing(m_button);

    connect(m_button, &QPushButton::clicked, this, &LanPanel::toggleLan);
    connect(m_copy, &IconButton::clicked, this, &LanPanel::copyLanIp);
    // With the panel as receiver, Qt drops the connection when the panel dies, even if others
    // still hold the bloc.
    connect(m_lan.get(), &BlocBase::stateChanged, this, &LanPanel::refresh);
    followLanguage(this, [this] { refresh(); });
    // No signal announces the state the session already has, so the first fill is done by hand.
    refresh();
}

void LanPanel::refresh()
{
    const TextCatalog &texts = appTexts();
    const LanPanelView view = lanPanelView(m_lan->state(), m_matchId, texts);
    m_card->setTitle(texts.lan().virtualLan());
    m_card->setStatus(view.status);
    m_card->setIconColour(view.colour);
    m_copy->setVisible(view.copy);
    m_copy->setDescription(texts.utils().copy());
    m_button->setVisible(view.button != LanPanelView::Button::none);
    m_button->setEnabled(!view.busy);
    m_spinner->setVisible(view.busy);
    const bool stop = view.button == LanPanelView::Button::disconnect;
    // A view without a button also gets the start label here, which stays unseen because the
    // button is hidden.
    const QString label = stop ? texts.lan().disconnect() : texts.lan().startLan();
    // While busy the spinner stands where the label was; the name stays for a screen reader.
    m_button->setText(view.busy ? QString() : label);
    m_button->setAccessibleName(label);
    // The text is empty while busy, so the button would otherwise shrink around the spinner. The
    // label's width plus the padding on both sides keeps room as if the label were still there.
    if (view.busy)
        m_button->setMinimumWidth(m_button->fontMetrics().horizontalAdvance(label) + 2 * style::spacing::l);
    m_button->setStyleSheet(stop ? buttonSheet(lanstyle::colour::danger, 0.1, lanstyle::colour::danger)
                                 : buttonSheet(lanstyle::colour::accent, 0.2, lanstyle::colour::idle));
}

// Decides from the session's state at the moment of the call, not from the label last drawn. Only
// a session connected for this match is ended; after an error, for instance, the call asks to
// connect.
void LanPanel::toggleLan()
{
    const LanSessionState &state = m_lan->state();
    const bool thisMatch = state.matchId && *state.matchId == m_matchId;
    if (state.status == LanConnectionState::connected && thisMatch)
        m_lan->add(LanSessionDisconnectEvent{});
    else
        // The key is always fetched from the backend.
        m_lan->add(LanSessionConnectEvent{{m_matchId, QString()}});
}

// Copies the address from the session's state rather than from the status text, which has words
// around it. Without an address neither the clipboard nor a toast is touched.
void LanPanel::copyLanIp()
{
    const std::optional<QString> &ip = m_lan->state().ip;
    if (!ip)
        return;
    QGuiApplication::clipboard()->setText(*ip);
    showSuccessToast(this, appTexts().lan().ipCopied(), std::chrono::seconds(3));
}
