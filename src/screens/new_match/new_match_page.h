#pragma once

#include "screens/new_match/new_match_context.h"
#include "services/rawg_game.h"

#include <QWidget>

#include <optional>

class MatchPlatformPicker;
class GameSearchStep;
class NewMatchForm;
class StepSwap;
class WizardStepHeader;

// A new match in three steps on one page, platform, game, details. The step and the two
// choices live as long as the wizard, which lives as long as its page.
class NewMatchWizard : public QWidget
{
    Q_OBJECT

public:
    explicit NewMatchWizard(NewMatchContext context, QWidget *parent = nullptr);

    int step() const { return m_step; }
    std::optional<int> platform() const { return m_platform; }
    std::optional<RawgGame> game() const { return m_game; }
    WizardStepHeader *header() const { return m_header; }
    // The shown step's body and its parts (null when another step shows).
    QWidget *body() const;
    MatchPlatformPicker *picker() const { return m_picker; }
    GameSearchStep *search() const { return m_search; }
    NewMatchForm *form() const { return m_form; }

    void pickPlatform(int rawgId);
    void pickGame(const RawgGame &game);
    void back();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStep(int step);
    QWidget *platformStep();
    QWidget *gameStep();
    QWidget *detailsStep();

    NewMatchContext m_context;
    WizardStepHeader *m_header;
    StepSwap *m_swap;
    int m_step = 0;
    std::optional<int> m_platform;
    std::optional<RawgGame> m_game;
    MatchPlatformPicker *m_picker = nullptr;
    GameSearchStep *m_search = nullptr;
    NewMatchForm *m_form = nullptr;
};

// The page of "/new": the wizard and nothing else.
class NewMatchPage : public QWidget
{
    Q_OBJECT

public:
    explicit NewMatchPage(NewMatchContext context, QWidget *parent = nullptr);

    NewMatchWizard *wizard() const { return m_wizard; }

private:
    NewMatchWizard *m_wizard;
};

// The page of "/new/match": the form alone, for a game and platform already known.
class NewMatchFormPage : public QWidget
{
    Q_OBJECT

public:
    NewMatchFormPage(NewMatchContext context, RawgGame game, int platform, QWidget *parent = nullptr);

    NewMatchForm *form() const { return m_form; }

private:
    NewMatchForm *m_form;
};
