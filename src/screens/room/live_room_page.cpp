/*
 * Turns the status of the shared LiveKitBloc into one of three bodies of a stack: a text, a
 * spinner or the stage. refresh() does the work: it runs once at the end of the constructor and
 * again on stateChanged, reads the bloc's current state, remembers its status, sets the text and
 * picks the body. The stage is built at the first connected state that has a local participant and
 * is kept from then on. A change into the error status also schedules the leaving of the room on
 * the context's clock.
 */
#include "screens/room/live_room_page.h"

#include "components/animation/spinner.h"
#include "components/feedback/feedback_clock.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "platform/app_log.h"
#include "router/router.h"
#include "screens/room/live_room_stage.h"
#include "screens/room/room_style.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr auto kLeaveAfterError = std::chrono::seconds(1);
constexpr int kMessageText = 16;
} // namespace

LiveRoomPage::LiveRoomPage(RoomViewContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_body(new QStackedWidget(this))
    , m_message(new QLabel)
    , m_spinner(new Spinner)
{
    setObjectName(QStringLiteral("liveRoomPage"));
    // Set before refresh() runs below, since a page opened on a room already in error schedules on
    // this clock at once.
    if (!m_context.clock)
        m_context.clock = systemFeedbackClock();
    m_message->setObjectName(QStringLiteral("roomStatusText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(style::bodyFont(kMessageText));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(style::colour::white));
    m_message->setPalette(palette);
    m_spinner->setObjectName(QStringLiteral("roomSpinner"));
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The order fixes the indexes that refresh() and body() rely on: the text is 0 and the spinner
    // 1. The stage is added later, behind both.
    m_body->addWidget(m_message);
    m_body->addWidget(spinnerPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);

    if (m_context.liveKit)
        connect(m_context.liveKit.get(), &BlocBase::stateChanged, this, &LiveRoomPage::refresh);
    followLanguage(this, [this] { retranslate(); });
    // The signal tells of later changes, so the state the bloc already has is read here.
    refresh();
}

LiveRoomPage::Body LiveRoomPage::body() const
{
    if (m_stage && m_body->currentWidget() == m_stage)
        return Body::stage;
    return m_body->currentIndex() == 1 ? Body::spinner : Body::text;
}

void LiveRoomPage::retranslate()
{
    const auto texts = appTexts().liveRoom();
    switch (m_shownStatus) {
    case LiveKitStatus::initial: m_message->setText(texts.waitingConnection()); break;
    case LiveKitStatus::disconnected: m_message->setText(texts.disconnected()); break;
    case LiveKitStatus::error: m_message->setText(texts.error()); break;
    // These two show the spinner or the stage, so the hidden label may keep its old text.
    case LiveKitStatus::connecting:
    case LiveKitStatus::connected: break;
    }
}

void LiveRoomPage::refresh()
{
    const LiveKitState empty;
    const LiveKitState &state = m_context.liveKit ? m_context.liveKit->state() : empty;
    // Worked out before m_shownStatus is overwritten. Error followed by error counts once, while
    // error, connecting, error counts twice; m_first makes an error found on opening count too.
    const bool enteredError
        = state.status == LiveKitStatus::error && (m_first || m_shownStatus != LiveKitStatus::error);
    m_first = false;
    m_shownStatus = state.status;
    retranslate();
    switch (state.status) {
    case LiveKitStatus::initial:
    case LiveKitStatus::disconnected:
    case LiveKitStatus::error: m_body->setCurrentWidget(m_message); break;
    case LiveKitStatus::connecting: m_body->setCurrentIndex(1); break;
    case LiveKitStatus::connected:
        // Connected can be reported before the room or its local participant is there; the spinner
        // stays until both are.
        if (!state.room || !state.room->localParticipant()) {
            m_body->setCurrentIndex(1);
            break;
        }
        // Built without a parent, as addWidget() makes the stack its owner. Later states update
        // this same stage.
        if (!m_stage) {
            m_stage = new LiveRoomStage(m_context);
            m_body->addWidget(m_stage);
        }
        m_stage->setState(state.room, state.participantTracks);
        m_body->setCurrentWidget(m_stage);
        break;
    }
    if (enteredError) {
        // The timer is the clock's, not the page's: the room is left even when the page has
        // gone meanwhile; only a page still shown is popped.
        const std::shared_ptr<LiveKitBloc> liveKit = m_context.liveKit;
        // Both pointers turn null when their object is destroyed, so the callback can test them.
        // The bloc is held by a shared pointer instead and lives at least until the callback has
        // run.
        QPointer<LiveRoomPage> page(this);
        QPointer<Router> router(m_context.router);
        m_context.clock->schedule(kLeaveAfterError, [liveKit, page, router] {
            if (liveKit)
                liveKit->add(LiveKitDisconnectEvent{});
            if (page && page->isVisible() && router)
                router->pop();
        });
    }
}

void LiveRoomPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(roomstyle::colour::stage));
}
