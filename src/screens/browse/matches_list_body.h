#pragma once

#include "blocs/matches/matches_state.h"

#include <QWidget>

#include <memory>

class MatchCardWrap;
class MatchesBloc;
class NetworkImageCache;
class PlainText;
class QStackedWidget;
class QTimer;
class Spinner;

// The list of the type the holder shows: a spinner while it is initial (asking the holder for
// it once), the cards with a spinner under them until the list has reached its end, "No
// matches found", or "Error loading matches" under the cards or alone.
class MatchesListBody : public QWidget
{
    Q_OBJECT

public:
    enum class Shows { spinner, cards, empty, failure };

    // How long a list may stay initial before it is asked for again.
    static constexpr std::chrono::milliseconds kRetry{300};

    MatchesListBody(std::shared_ptr<MatchesBloc> bloc, std::shared_ptr<NetworkImageCache> images,
                    QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    MatchCardWrap *cards() const { return m_cards; }
    // The spinner under the cards, shown while more may come.
    bool showsTrailingSpinner() const;
    // The text shown (alone, or under the cards), if any.
    QString message() const;
    void apply(const MatchesState &state);
    void retranslate();

private:
    void ask(MatchesFilterType type);

    std::shared_ptr<MatchesBloc> m_bloc;
    QStackedWidget *m_pages;
    QWidget *m_spinnerPage;
    QWidget *m_cardsPage;
    MatchCardWrap *m_cards;
    Spinner *m_trailingSpinner;
    PlainText *m_trailingError;
    PlainText *m_message;
    Shows m_shows = Shows::spinner;
    bool m_failed = false;
    // The type asked for while its list is missing or initial: asked at once, then again while
    // it stays so, since the holder drops a load that comes while another list's runs.
    std::optional<MatchesFilterType> m_asked;
    QTimer *m_retry;
};
