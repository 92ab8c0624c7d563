#pragma once

#include "models/game_summary.h"
#include "screens/new_match/new_match_context.h"
#include "services/rawg_game.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class GameResultsGrid;
class PlainText;
class QStackedWidget;
class SearchForm;
class Spinner;

// Finding a game for a platform: a search field over the platform's latest games while it is
// empty, or the public game database's answer for its text once the text has settled (1 s
// after the last change). Each settling, or emptying, asks once; a reply for a text no longer
// in the field is dropped. Serves the wizard's second step and the search-game page.
class GameSearchStep : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSettle{1000};
    // At most this many characters with no result show the hint to type more.
    static constexpr int kHintLength = 3;

    enum class Shows { loadingLatest, noLatest, latest, nothing, searching, searchFailed, noResults, results };

    // What picking a game does: tell the owner (the wizard), or, where there is no owner to
    // tell (the search-game page), open the new-match form for it ("/new/match").
    enum class OnPick { emitPicked, openForm };

    GameSearchStep(NewMatchContext context, int platform, QWidget *parent = nullptr,
                   OnPick onPick = OnPick::emitPicked);

    Shows shows() const { return m_shows; }
    SearchForm *field() const { return m_field; }
    GameResultsGrid *latestGrid() const { return m_latestGrid; }
    GameResultsGrid *resultsGrid() const { return m_resultsGrid; }
    QString message() const; // the text shown under the field, if any
    int pendingSettles() const { return m_pending; }
    void retranslate();

signals:
    void picked(const RawgGame &game);

private:
    void onChanged(const QString &text);
    void refresh();
    QCoro::Task<> loadLatest(quint64 ask);
    QCoro::Task<> search(QString text, quint64 ask);
    void show(Shows shows);
    void choose(const RawgGame &game);

    NewMatchContext m_context;
    int m_platform;
    OnPick m_onPick;
    SearchForm *m_field;
    QStackedWidget *m_pages;
    QWidget *m_loadingPage;
    PlainText *m_loadingText;
    Spinner *m_loadingSpinner;
    PlainText *m_message;
    QWidget *m_latestPage;
    PlainText *m_latestHeading;
    GameResultsGrid *m_latestGrid;
    QWidget *m_spinnerPage;
    GameResultsGrid *m_resultsGrid;
    QWidget *m_empty;
    QList<GameSummary> m_latest;
    QList<RawgGame> m_results;
    Shows m_shows = Shows::nothing;
    int m_pending = 0;
    quint64 m_ask = 0; // moves on at each question: an older answer is dropped
};
