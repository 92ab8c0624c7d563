/*
 * Builds the pages for creating a match: a three-step wizard, and a page with the form alone. Each
 * wizard step's widget is built when it is shown and handed to the StepSwap, which deletes the one
 * before, so just the step number, the platform and the game carry over between steps. A pick
 * stores its choice first and then calls showStep, because the next step's builder reads that
 * choice. Going back takes the same path and builds the game step anew.
 */
#include "screens/new_match/new_match_page.h"

#include "components/forms/first_field_focus.h"
#include "components/buttons/link_button.h"
#include "components/i18n/language_follower.h"
#include "components/forms/form_text_input.h"
#include "components/forms/search_form.h"
#include "components/platforms/match_platform_picker.h"
#include "components/platforms/platform_pick_chip.h"
#include "components/style/app_style.h"
#include "components/text/plain_text.h"
#include "screens/new_match/game_search_step.h"
#include "screens/new_match/new_match_form.h"
#include "screens/new_match/step_swap.h"
#include "screens/new_match/wizard_step_header.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kFormMaxWidth = 900;
constexpr int kTitleSize = 28;

// Wraps content in a frameless area that scrolls vertically and owns it. The area is returned
// without a parent, so the caller has to put it in a layout or hand it to showBody.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Content follows the viewport's width, which matters because the horizontal bar is switched
    // off below.
    scroll->setWidgetResizable(true);
    // Not a Tab stop of its own: it scrolls to the control that takes the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget switches the content's background fill on, so it can be switched off only after
    // that call.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

NewMatchPage::NewMatchPage(NewMatchContext context, QWidget *parent)
    : QWidget(parent)
    , m_wizard(new NewMatchWizard(std::move(context), this))
{
    setObjectName(QStringLiteral("new_match_page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wizard);
    // Focus given to the page goes on to the wizard.
    setFocusProxy(m_wizard);
}

NewMatchWizard::NewMatchWizard(NewMatchContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_header(new WizardStepHeader(this))
    , m_swap(new StepSwap(this))
{
    setObjectName(QStringLiteral("new_match_wizard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style::spacing::page, style::spacing::xxl, style::spacing::page, style::spacing::l);
    column->setSpacing(style::spacing::xxl);
    column->addWidget(m_header);
    column->addWidget(m_swap, 1);
    // The header already stands at step 0, so its setStep returns at once and no bar moves.
    showStep(0);
    // The page opens with the keyboard on its first platform, also when it came from the side bar.
    if (m_picker && !m_picker->chips().isEmpty())
        focusFirstFieldOnOpen(this, m_picker->chips().constFirst());
}

QWidget *NewMatchWizard::body() const
{
    return m_swap->current();
}

void NewMatchWizard::pickPlatform(int rawgId)
{
    m_platform = rawgId;
    // A game picked under an earlier platform must not stay with the new one.
    m_game.reset();
    showStep(1);
}

void NewMatchWizard::pickGame(const RawgGame &game)
{
    // Stored before showStep, since detailsStep copies it into the form.
    m_game = game;
    showStep(2);
}

// Does nothing unless the details show. The platform is kept, and so is m_game until the next
// pick.
void NewMatchWizard::back()
{
    if (m_step == 2)
        showStep(1);
}

void NewMatchWizard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_step == 2) {
        back();
        return;
    }
    // Escape in the first two steps also ends up here, and QWidget leaves the key to the parent.
    QWidget::keyPressEvent(event);
}

void NewMatchWizard::showStep(int step)
{
    m_step = step;
    // The old body is about to be deleted with its controls, so the pointers to them are cleared
    // first; the builder below then sets the one for its own step.
    m_picker = nullptr;
    m_search = nullptr;
    m_form = nullptr;
    m_header->setStep(step);
    QWidget *next = step == 0 ? platformStep() : step == 1 ? gameStep() : detailsStep();
    // showBody gives the new body its parent and size. Focus is set after that, once the control
    // belongs to this window.
    m_swap->showBody(next);
    // The new step's first control takes the keyboard.
    if (m_search)
        m_search->field()->input()->lineEdit()->setFocus();
    else if (m_picker && !m_picker->chips().isEmpty())
        m_picker->chips().constFirst()->setFocus();
}

QWidget *NewMatchWizard::platformStep()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(style::spacing::m);
    auto *title = new PlainText(appTexts().createMatch().title(), content);
    title->setObjectName(QStringLiteral("new_match_step_title"));
    title->setTextFont(style::bodyFont(kTitleSize, QFont::Bold));
    title->setColour(Qt::white);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleName(title->text());
    followLanguage(title, [title] { title->setText(appTexts().createMatch().title()); });
    auto *subtitle = new PlainText(appTexts().createMatch().wizard().step1Subtitle(), content);
    subtitle->setColour(QColor::fromRgba(style::scheme::onSurfaceVariant));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    followLanguage(subtitle, [subtitle] { subtitle->setText(appTexts().createMatch().wizard().step1Subtitle()); });
    // Setting m_picker here is what lets showStep find the chip to focus.
    m_picker = new MatchPlatformPicker(m_context.profile, content);
    connect(m_picker, &MatchPlatformPicker::picked, this, &NewMatchWizard::pickPlatform);
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addSpacing(style::spacing::section);
    column->addWidget(m_picker);
    column->addStretch(1);
    return scrolling(content);
}

QWidget *NewMatchWizard::gameStep()
{
    // Made without a parent, as showBody supplies one. The 0 stands in when no platform was
    // picked.
    m_search = new GameSearchStep(m_context, m_platform.value_or(0));
    connect(m_search, &GameSearchStep::picked, this, &NewMatchWizard::pickGame);
    return m_search;
}

QWidget *NewMatchWizard::detailsStep()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(style::spacing::l);
    auto *row = new QHBoxLayout;
    auto *backButton = new LinkButton(appTexts().createMatch().wizard().back(), style::plainTextButtonStyle, content);
    backButton->setObjectName(QStringLiteral("new_match_back"));
    connect(backButton, &QAbstractButton::clicked, this, &NewMatchWizard::back);
    followLanguage(backButton, [backButton] { backButton->setLabel(appTexts().createMatch().wizard().back()); });
    row->addWidget(backButton);
    row->addStretch(1);
    column->addLayout(row);
    m_form = new NewMatchForm(m_context, m_game.value_or(RawgGame{}), m_platform.value_or(0), content);
    // Matches the upper bound of NewMatchForm::cardWidth. The alignment below centres a narrower
    // form instead of stretching it.
    m_form->setMaximumWidth(kFormMaxWidth);
    column->addWidget(m_form, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return scrolling(content);
}

NewMatchFormPage::NewMatchFormPage(NewMatchContext context, RawgGame game, int platform, QWidget *parent)
    : QWidget(parent)
    , m_form(nullptr)
{
    setObjectName(QStringLiteral("new_match_form_page"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The form needs content as its parent, so m_form starts null and is set here. The context and
    // the game are this constructor's own copies and can be moved on.
    m_form = new NewMatchForm(std::move(context), std::move(game), platform, content);
    column->addWidget(m_form, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrolling(content));
}
