/*
 * Collects the details of a match for a game and platform already chosen, creates it on the server
 * and leaves for the matches page. The title and description are read through m_form, the date and
 * LAN switch from their widgets, and the duration and invited users from shared holders in the
 * context. submit() starts submitNewMatch(), which builds the request and hands it to
 * createAndStore(); that sends it and saves the reply locally. Only a successful reply resets the
 * fields and holders and navigates away. The card's width follows the window through an event
 * filter.
 */
#include "screens/new_match/new_match_form.h"

#include "blocs/games/player_games_bloc.h"
#include "blocs/matches/invitees_cubit.h"
#include "blocs/matches/match_duration_cubit.h"
#include "blocs/matches/matches_bloc.h"
#include "components/buttons/submit_button.h"
#include "components/feedback/feedback.h"
#include "components/forms/app_form.h"
#include "components/forms/date_field.h"
#include "components/forms/duration_dropdown.h"
#include "components/forms/first_field_focus.h"
#include "components/forms/form_submission.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "components/forms/validators.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"
#include "components/text/display_text.h"
#include "components/text/plain_text.h"
#include "models/platform_catalogue.h"
#include "models/route_names.h"
#include "platform/alive_check.h"
#include "platform/app_log.h"
#include "platform/spawn.h"
#include "screens/new_match/invite_search.h"
#include "screens/new_match/lan_toggle.h"
#include "services/match_requests.h"
#include "services/match_service.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace validation;

namespace {

constexpr qreal kCardRadius = 24;
constexpr int kHeadingSize = 24;
constexpr std::chrono::milliseconds kCreatedToast{4000};

// The new match is in the local store before the matches page reads it; a
// store that fails leaves it to the next load from the server.
QCoro::Task<QJsonObject> createAndStore(NewMatchContext context, QJsonObject body)
{
    QCoro::Task<QJsonObject> created = context.matchService->createMatch(std::move(body));
    const QJsonObject reply = co_await std::move(created);
    // A reply with a "message" is the server's refusal and holds no match to store;
    // submitNewMatch() looks for the same key and shows the error. A context without storeMatch
    // skips the storing too. An exception from createMatch() is not caught here and passes to the
    // caller.
    if (reply.contains(QStringLiteral("message")) || !context.storeMatch)
        co_return reply;
    std::exception_ptr storing;
    try {
        QCoro::Task<> stored = context.storeMatch(reply);
        co_await std::move(stored);
    } catch (...) {
        storing = std::current_exception();
    }
    // A failed store is only logged, because the match already exists on the server and reporting
    // a failure would invite the user to create it twice.
    if (storing)
        appLog().warning(QStringLiteral("NewMatchForm: storing the created match failed: ")
                         + describeException(storing));
    co_return reply;
}
const QList<int> kLanPlatforms{4, 15, 17, 7};

// The platform's mark and name, a bullet and the game's name, in a rounded pill.
class GameChip : public QWidget
{
public:
    GameChip(int platform, const QString &game, QWidget *parent)
        : QWidget(parent)
        , m_info(platformInfoForRawgId(platform))
        , m_text(m_info.name + QStringLiteral("  \u2022  ") + game)
    {
        setObjectName(QStringLiteral("new_match_game_chip"));
        setAccessibleName(m_text);
        // Maximum lets the pill become narrower than its hint but not wider, so a long game name
        // is elided and a short one is not stretched.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(style::bodyFont(style::fontSize::body, QFont::Medium));
        // The 60 px are 14 before the icon, 20 for the icon, 8 between icon and text, and 18 after
        // the text.
        return {metrics.horizontalAdvance(m_text) + 60, 36};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style::withOpacity(style::colour::white, 0.2), 1));
        painter.setBrush(style::withOpacity(style::colour::white, 0.06));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const int icon = 20;
        painter.drawPixmap(QPointF(14, (height() - icon) / 2.0),
                           tintedSvg(m_info.svgAsset, QSize(icon, icon), Qt::white, devicePixelRatioF()));
        painter.setPen(Qt::white);
        painter.setFont(style::bodyFont(style::fontSize::body, QFont::Medium));
        // The text starts at 14 + 20 + 8 = 42 and ends 14 px before the right edge. At the hinted
        // width that leaves the measured text 4 px to spare, so it is elided only when the pill is
        // squeezed.
        const QRectF textBox(14 + icon + 8, 0, width() - icon - 36, height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(displayText(m_text), Qt::ElideRight, int(textBox.width())));
    }

private:
    PlatformInfo m_info;
    QString m_text;
};

} // namespace

NewMatchForm::NewMatchForm(NewMatchContext context, RawgGame game, int platform, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_game(std::move(game))
    , m_platform(platform)
    , m_form(new AppForm(this))
    , m_heading(new PlainText({}, this))
    , m_subtitle(new PlainText({}, this))
    , m_gameChip(new GameChip(platform, m_game.name, this))
    , m_title(new FormTextInput(QStringLiteral("title"), m_form, this))
    , m_date(new DateField(QStringLiteral("date"), nullptr, this))
    , m_duration(new DurationDropdown(m_context.duration, this))
    , m_description(new FormTextInput(QStringLiteral("description"), m_form, this))
    , m_invites(new InviteSearch(m_context, this))
    , m_submit(new SubmitButton({}, this))
{
    focusFirstFieldOnOpen(this, m_title);
    setObjectName(QStringLiteral("new_match_form"));
    m_heading->setTextFont(style::bodyFont(kHeadingSize, QFont::Bold));
    m_heading->setColour(Qt::white);
    m_heading->setAccessibleName(QString());
    m_subtitle->setTextFont(style::bodyFont(style::fontSize::body));
    m_subtitle->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    m_subtitle->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("new_match_title"));
    m_title->lineEdit()->setObjectName(QStringLiteral("new_match_title_edit"));
    m_title->setPrefixIcon(AppIcon::edit);
    m_title->setAutovalidateMode(FormTextInput::AutovalidateMode::onUserInteraction);
    m_title->setInputAction(FormTextInput::InputAction::next);
    m_date->setObjectName(QStringLiteral("new_match_date"));
    m_date->setMode(DateField::Mode::dateTime);
    m_description->setObjectName(QStringLiteral("new_match_description"));
    m_description->lineEdit()->setObjectName(QStringLiteral("new_match_description_edit"));
    m_description->setPrefixIcon(AppIcon::description);
    m_description->setInputAction(FormTextInput::InputAction::done);
    // Enter in the last text field does the same as the button; submit() guards against both being
    // used at once.
    connect(m_description, &FormTextInput::submitted, this, [this] { submit(); });
    // The picker's range starts now each time it opens; closing it without a choice empties it.
    connect(m_date, &DateField::pickerDismissed, this, [this] { m_date->setValue(std::nullopt); });
    // The filter sees presses and keys before the date field does, so eventFilter() can renew the
    // range in time for the picker.
    m_date->installEventFilter(this);
    m_date->setRange(QDateTime::currentDateTime(), QDateTime::currentDateTime().addDays(kPickerDays));
    m_submit->setObjectName(QStringLiteral("new_match_submit"));
    m_submit->setOnPressed([this] { submit(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style::spacing::page, style::spacing::page, style::spacing::page, style::spacing::page);
    column->setSpacing(style::spacing::l);
    column->addWidget(m_heading);
    column->addWidget(m_subtitle);
    column->addWidget(m_gameChip, 0, Qt::AlignLeft);
    column->addWidget(m_title);
    auto *when = new QHBoxLayout;
    when->setSpacing(style::spacing::m);
    when->addWidget(m_date, 4);
    when->addWidget(m_duration, 3);
    column->addLayout(when);
    column->addWidget(m_description);
    column->addWidget(m_invites);
    // The switch exists only for these platforms, so later uses of m_lan have to test it for null.
    if (offersLan(platform)) {
        m_lan = new LanToggle(this);
        column->addWidget(m_lan);
    }
    auto *end = new QHBoxLayout;
    end->addStretch(1);
    end->addWidget(m_submit);
    column->addLayout(end);
    // The fields themselves, not their inner line edits: Qt moves a field with its focus proxy
    // and buttons, where an inner edit moved alone leaves its field behind in the old place,
    // and Tab then comes back to it.
    setTabOrder(m_title, m_date);
    setTabOrder(m_date, m_duration);
    setTabOrder(m_duration, m_description);
    // The chain goes to the search field's input, leaving out the results and chips, which come
    // and go.
    setTabOrder(m_description, m_invites->field()->input());
    // The switch is made after the button, but stands above it.
    if (m_lan)
        setTabOrder(m_lan, m_submit);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

int NewMatchForm::cardWidth(int windowWidth)
{
    // Windows up to 800 px get a card of 500, wider ones up to 1200 get 60 percent, and beyond
    // that it is 700. So 801 gives 480 (480.6 cut to a whole number), 1000 gives 600 and 1201
    // gives 700.
    int width = 500;
    if (windowWidth > 1200)
        width = 700;
    else if (windowWidth > 800)
        width = int(0.6 * windowWidth);
    return std::clamp(width, 400, 900);
}

bool NewMatchForm::offersLan(int platform)
{
    return kLanPlatforms.contains(platform);
}

void NewMatchForm::retranslate()
{
    const TextCatalog &texts = appTexts();
    const auto &create = texts.createMatch();
    m_heading->setText(create.matchDetails());
    m_subtitle->setText(create.wizard().step3Subtitle());
    m_title->setLabel(create.matchName());
    // The validators carry their message as text, so they are built again for each language along
    // with the labels.
    m_title->setValidator(optionalMaxLengthRule(kTitleMax, maxLengthMessage(texts, kTitleMax)));
    m_date->setHint(create.date());
    m_description->setLabel(create.description());
    m_description->setValidator(optionalMaxLengthRule(kDescriptionMax, maxLengthMessage(texts, kDescriptionMax)));
    m_submit->setLabel(create.createMatch() + QStringLiteral(" \U0001F680"));
    // The LAN switch is not updated here because it follows the language itself.
    m_invites->retranslate();
}

void NewMatchForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known for certain only once the form is shown, so the filter is installed
    // here. Showing the form again is harmless, since Qt keeps one entry for the same filter
    // object. A form that is its own window is left out, as it would be filtering itself.
    if (window() != this)
        window()->installEventFilter(this);
    fitWidth();
}

bool NewMatchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        fitWidth();
    // Each opening of the picker spans now .. now + 120 days.
    if (watched == m_date && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        const QDateTime now = QDateTime::currentDateTime();
        m_date->setRange(now, now.addDays(kPickerDays));
    }
    // The events are only observed: the base class returns false, so the window and the date field
    // still handle them.
    return QWidget::eventFilter(watched, event);
}

void NewMatchForm::fitWidth()
{
    // The width is taken from the window, not the parent, and is fixed, so the surrounding layout
    // cannot stretch the card.
    setFixedWidth(cardWidth(window()->width()));
}

void NewMatchForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.fillPath(card, QColor::fromRgba(style::colour::cardBackground));
    painter.setPen(QPen(QColor::fromRgba(style::colour::cardBorder), 1));
    painter.drawPath(card);
}

void NewMatchForm::setLoading(bool loading)
{
    // m_loading is what submit() tests; the button's state is only the visible side of it. Both
    // are changed here together so that they cannot disagree.
    m_loading = loading;
    m_submit->setLoading(loading);
    m_submit->setEnabled(!loading);
}

void NewMatchForm::submit()
{
    // Disabling the button does not stop Enter in the description field, so a second submission is
    // turned away here.
    if (m_loading)
        return;
    spawn(submitNewMatch(), QStringLiteral("NewMatchForm"));
}

QCoro::Task<> NewMatchForm::submitNewMatch()
{
    // A copy of the context keeps the holders and services alive through the waits, even if the
    // form is destroyed meanwhile.
    const NewMatchContext context = m_context;
    FormSubmission steps(
        this, m_form, [this] { return m_loading; }, [this](bool loading) { setLoading(loading); },
        QStringLiteral("NewMatchForm: creating the match failed: "));
    steps.failed = [this](std::exception_ptr failure) { showErrorDialog(this, describeException(failure)); };
    QCoro::Task<std::optional<QJsonObject>> submitting = submitForm<QJsonObject>(std::move(steps), [this, context] {
        CreateMatchRequest request;
        // The name has to match the one given to the FormTextInput in the constructor, since the
        // form finds the field by it.
        request.title = m_form->text(QStringLiteral("title"));
        request.description = m_form->text(QStringLiteral("description"));
        // The field shows local time; the backend takes the instant in UTC.
        const std::optional<QDateTime> chosen = m_date->value();
        // With no date chosen the match is set to the present moment. A choice of 20:00 in a zone
        // two hours ahead of UTC is sent as 18:00.
        request.date = (chosen ? *chosen : QDateTime::currentDateTime()).toUTC();
        request.inviteds = context.invitees ? context.invitees->userIds() : QStringList{};
        request.game = m_game.id;
        request.platform = m_platform;
        // Without a duration holder the default applies, so the request still carries a length.
        request.duration = context.duration ? context.duration->state().minutes : MatchDurationCubit::kDefaultMinutes;
        // False both for a switch that is off and for a platform that has none.
        request.lanEnabled = m_lan && m_lan->isChecked();
        // The request is complete by now and is passed by value with the context, so
        // createAndStore() does not read the form while it waits.
        return createAndStore(context, request.toJson());
    });
    const std::optional<QJsonObject> reply = co_await std::move(submitting);
    // Without a reply nothing below runs, so the holders keep their contents and no navigation
    // happens.
    if (!reply)
        co_return;
    if (reply->contains(QStringLiteral("message"))) {
        // The server refused the match: its error is shown and the form keeps what was entered,
        // ready for another try.
        showResponseError(this, *reply);
        co_return;
    }
    showToast(this, appTexts().createMatch().matchCreated(), ToastKind::success, kCreatedToast);
    // The date field was built without a form, so it is emptied separately from m_form->reset().
    m_date->setValue(std::nullopt);
    // The holders are shared and outlive this form, so they are reset explicitly; otherwise the
    // next new match would start with this one's duration and invited users.
    if (context.duration)
        context.duration->reset();
    if (context.invitees)
        context.invitees->clear();
    if (context.playerGames)
        context.playerGames->add(ResetPlayerGames{});
    if (context.matches)
        context.matches->add(ResetMatches{});
    m_form->reset();
    // Navigation comes last because the steps above still use the form's members.
    if (context.goNamed)
        context.goNamed(QLatin1String(routes::names::matches)); // this form goes with the page
}
