/*
 * Keeps matches in the local database and serves them as single rows, as pairs with their game,
 * and as live streams. Fetched matches are stored after their games, because the joined reads drop
 * a match whose game row is absent. Several public calls only wrap a private coroutine to add an
 * error message. The watch calls return a stream at once and finish their set-up in a spawned
 * coroutine, which holds the stream's state weakly and checks that the repository still lives
 * before touching either.
 */
#include "repositories/match_repository.h"

#include "database/app_database_managers.h"
#include "database/column_codec.h"
#include "database/conversions.h"
#include "platform/spawn.h"
#include "repositories/repository_error.h"
#include "repositories/repository_log.h"

namespace {

constexpr const char *kClass = "MatchRepository";

// Both tables feed the joined rows, so a change of a game must refresh the streams as well as a
// change of a match.
QStringList watchedTables()
{
    return {QLatin1String(MatchTable::kName), QLatin1String(GameTable::kName)};
}

// Matches inner-joined with their games; clauses go after the join.
QList<MatchWithGame> selectWithGames(StoreSession &s, const QString &clauses, const QList<SqlValue> &params)
{
    const MatchTable matches;
    const GameTable games;
    // Both tables have columns of the same name, such as "id", so each row is mapped with its
    // table's name to tell them apart. The inner join leaves out a match whose game is not stored.
    const QString sql = QStringLiteral("SELECT ") + matches.selectList() + QStringLiteral(", ") + games.selectList()
        + QStringLiteral(" FROM \"match\" INNER JOIN \"game\" ON \"game\".\"id\" = \"match\".\"game\" ") + clauses;
    QList<MatchWithGame> result;
    for (const SqlRow &row : s.select(sql, params))
        result.append(
            {matches.map(row, QLatin1String(MatchTable::kName)), games.map(row, QLatin1String(GameTable::kName))});
    return result;
}

// An empty list means that the match or its game is not stored; the callers treat both cases
// alike.
QList<MatchWithGame> selectOne(StoreSession &s, const QString &id)
{
    return selectWithGames(s, QStringLiteral("WHERE \"match\".\"id\" = ?"), {id});
}

QCoro::Task<std::optional<MatchData>> readMatch(AppDatabase *database, QString id)
{
    auto job = [id](StoreSession &s) { return s.selectRow(MatchTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    co_return co_await database->read(std::move(job));
}

// "%" + text + "%" for LIKE ... ESCAPE '\': the text's own wildcards match only themselves.

} // namespace

// The environment is copied, not moved, because the initialisers after it still read the
// parameter.
MatchRepository::MatchRepository(AppDatabase &database, RepositoryEnvironment environment,
                                 std::shared_ptr<MatchService> service)
    : m_database(&database)
    , m_environment(environment)
    , m_service(service ? std::move(service) : std::make_shared<MatchService>(environment.storage))
    , m_games(database, std::make_shared<GamesService>(environment.storage), environment)
    , m_users(database, environment)
{
}

// Members are destroyed in reverse order of declaration, so m_lifetime, declared last, goes first,
// before the database pointer and the services a resumed coroutine would use.
MatchRepository::~MatchRepository() = default;

bool MatchRepository::isFresh(const QDateTime &lastUpdated, const QDateTime &now)
{
    // The limit is 31 minutes because whole minutes count: at 30 min 59 s the age is 1859 s, below
    // 1860, and the row is fresh; at 31 min it is stale. A future time gives a negative age, and
    // an invalid one gives 0, so both count as fresh.
    return lastUpdated.secsTo(now) < 31 * 60;
}

QCoro::Task<MatchData> MatchRepository::getMatchById(QString id)
{
    try {
        // Awaited inside the try on purpose: handing back the task itself would let a failure pass
        // by the catch.
        co_return co_await refreshMatch(std::move(id));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in getMatchById"));
    }
}

QCoro::Task<MatchData> MatchRepository::refreshMatch(QString id)
{
    const std::optional<MatchData> stored = co_await readMatch(m_database, id);
    if (stored && isFresh(stored->lastUpdated, m_environment.now()))
        co_return *stored;
    const MatchService service(m_environment.storage);
    const Match match = co_await service.getMatchInfo(id);
    // Both at once; both are awaited before the first failure is passed on.
    QCoro::Task<UserData> user = m_users.getUserById(match.user);
    // A QCoro task starts running when it is called, so this request is under way before the
    // user's is awaited.
    QCoro::Task<GameData> game = m_games.getGameById(match.game);
    std::exception_ptr firstError;
    try {
        co_await user;
    } catch (...) {
        firstError = std::current_exception();
    }
    // Runs even when the user could not be loaded, so the game task is not dropped halfway. If
    // both fail, the user's error is the one passed on.
    try {
        co_await game;
    } catch (...) {
        if (!firstError)
            firstError = std::current_exception();
    }
    // Leaving here keeps the old match row and its old time untouched, so the next read tries the
    // backend again.
    if (firstError)
        std::rethrow_exception(firstError);
    MatchCompanion companion = toMatchCompanion(match);
    // Stamped from the same clock that isFresh is given above, so the next reads find the row
    // fresh.
    companion.lastUpdated = m_environment.now();
    co_await m_database->insertOrUpdate(std::move(companion));
    const std::optional<MatchData> written = co_await readMatch(m_database, id);
    if (!written)
        throw RepositoryError(QStringLiteral("MatchRepository: match %1 is missing after it was stored").arg(id));
    co_return *written;
}

// Stores the row as given and loads neither creator nor game. If the game is not stored, the match
// stays out of the joined reads until it is.
QCoro::Task<qint64> MatchRepository::createOrUpdateMatch(MatchCompanion companion)
{
    co_return co_await m_database->insertOrUpdate(std::move(companion));
}

QCoro::Task<MatchWithGame> MatchRepository::getMatchWithGame(QString id)
{
    // Used for two reads, before and after the fetch, so it is passed as a copy and not moved.
    auto joined = [id](StoreSession &s) { return selectOne(s, id); };
    QList<MatchWithGame> rows = co_await m_database->read(joined);
    if (!rows.isEmpty())
        co_return rows.first();
    const MatchService service(m_environment.storage);
    const Match match = co_await service.getMatchInfo(id);
    // Also reached when the match is stored and only its game is missing. The game is stored
    // first, so that the join below can find the pair.
    co_await m_games.getGameById(match.game);
    MatchCompanion companion = toMatchCompanion(match);
    co_await m_database->insertOrUpdate(std::move(companion));
    rows = co_await m_database->read(joined);
    if (rows.isEmpty())
        throw RepositoryError(QStringLiteral("Failed to load match data even after fetching from remote."));
    co_return rows.first();
}

WatchStream MatchRepository::watchMatchWithGame(QString id, StreamListener<MatchWithGame> listener)
{
    // The returned stream shares ownership of this state, while the coroutine gets a weak pointer.
    // Dropping the stream during set-up therefore frees the state, and the coroutine stops at its
    // check.
    auto state = std::make_shared<WatchStream::State>();
    spawn(startMatchWithGame(std::move(id), state, std::move(listener)), QLatin1String(kClass));
    return WatchStream(state);
}

QCoro::Task<> MatchRepository::startMatchWithGame(QString id, std::weak_ptr<WatchStream::State> weak,
                                                  StreamListener<MatchWithGame> listener)
{
    // Must be made before the first co_await, while the repository surely exists; after a
    // suspension "this" may be gone.
    const AliveCheck alive(m_lifetime);
    std::exception_ptr failure;
    try {
        co_await getMatchWithGame(id);
    } catch (...) {
        // Kept for later, because the listener must not be called before the check below has shown
        // that the stream is still wanted.
        failure = std::current_exception();
    }
    // The locked pointer keeps the state until the end, and nothing below suspends, so one check
    // is enough.
    const auto state = weak.lock();
    if (!state || !alive)
        co_return;
    if (failure) {
        // Set before the listener is told, so a listener that looks at the stream finds it ended
        // already.
        state->ended = true;
        if (listener.onError)
            listener.onError(failure);
        co_return;
    }
    std::function<QList<MatchWithGame>(StoreSession &)> query = [id](StoreSession &s) { return selectOne(s, id); };
    auto onRows = [listener, id](QList<MatchWithGame> rows) {
        // No row means that the match or its game has been deleted since; the watch stays in
        // place, and a later change that restores the pair reaches onData again.
        if (rows.size() == 1) {
            if (listener.onData)
                listener.onData(rows.first());
        } else if (listener.onError) {
            listener.onError(std::make_exception_ptr(RepositoryError(
                QStringLiteral("MatchRepository: expected one match %1, found %2").arg(id).arg(rows.size()))));
        }
    };
    state->live = m_database->watch<QList<MatchWithGame>>(watchedTables(), query, onRows, listener.onError);
}

WatchStream MatchRepository::watchMatches(MatchesQuery query, StreamListener<QList<MatchWithGame>> listener)
{
    auto state = std::make_shared<WatchStream::State>();
    spawn(startMatches(std::move(query), state, std::move(listener)), QLatin1String(kClass));
    return WatchStream(state);
}

QCoro::Task<> MatchRepository::startMatches(MatchesQuery query, std::weak_ptr<WatchStream::State> weak,
                                            StreamListener<QList<MatchWithGame>> listener)
{
    const AliveCheck alive(m_lifetime);
    std::optional<QString> userId;
    std::exception_ptr failure;
    try {
        userId = co_await m_environment.storage->read(QLatin1String(securekeys::userId));
        // An empty id counts as none. Throwing inside the try sends this case down the same path
        // as a failed read of the storage.
        if (!userId || userId->isEmpty())
            throw RepositoryError(QStringLiteral("No user Id"));
    } catch (...) {
        failure = std::current_exception();
    }
    const auto state = weak.lock();
    if (!state || !alive)
        co_return;
    if (failure) {
        state->ended = true;
        if (listener.onError)
            listener.onError(failure);
        co_return;
    }
    // The values in params must follow the order of the question marks in the final statement. For
    // player "u1" and a limit of 20, the filter "all" binds "u1", "u1", 20, and the other two bind
    // "u1", 20.
    QString where;
    QList<SqlValue> params;
    // A whole element of the JSON list: "u1" has not joined a match whose list holds "u12".
    const QString joinedLike = QStringLiteral(
        "EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(\"match\".\"joined\") THEN \"match\".\"joined\" "
        "ELSE '[]' END) WHERE json_each.value = ?)");
    // In joinedLike, json_valid guards json_each, which raises an error on malformed JSON: a
    // broken list counts as empty and does not fail the whole query. A new filter type needs its
    // own case here, as an empty where would select the matches of every player.
    switch (query.type) {
    case MatchesFilterType::all:
        where = QStringLiteral("WHERE (\"match\".\"user\" = ? OR ") + joinedLike + QStringLiteral(")");
        params << *userId << *userId;
        break;
    case MatchesFilterType::created:
        where = QStringLiteral("WHERE \"match\".\"user\" = ?");
        params << *userId;
        break;
    case MatchesFilterType::joined:
        where = QStringLiteral("WHERE ") + joinedLike;
        params << *userId;
        break;
    }
    params << qint64(query.limit);
    // Matches of one second in a fixed order (by id, as the backend breaks its ties): two reads
    // of the store give the same list, so no card swaps places when a page arrives.
    const QString clauses = where + QStringLiteral(" ORDER BY \"match\".\"date\" DESC, \"match\".\"id\" ASC LIMIT ?");
    // The user id is fixed in params when the stream starts; a later change of the stored id does
    // not reach a running stream.
    std::function<QList<MatchWithGame>(StoreSession &)> select
        = [clauses, params](StoreSession &s) { return selectWithGames(s, clauses, params); };
    state->live = m_database->watch<QList<MatchWithGame>>(watchedTables(), select, listener.onData, listener.onError);
}

QCoro::Task<QList<Match>> MatchRepository::fetchMatches(MatchesQuery query)
{
    QList<Match> matches = co_await m_service->getMatches(std::move(query));
    QList<MatchCompanion> companions;
    for (const Match &match : std::as_const(matches))
        companions << toMatchCompanion(match);
    // The page is given back only after it has been stored, so a failure to save fails the fetch
    // too. What the caller gets is the backend's list in its own order, not rows read back.
    co_await saveMatches(std::move(companions));
    co_return matches;
}

QCoro::Task<> MatchRepository::saveMatches(QList<MatchCompanion> companions)
{
    try {
        co_await storeMatches(std::move(companions));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in saveMatches"));
    }
}

QCoro::Task<> MatchRepository::storeMatches(QList<MatchCompanion> companions)
{
    if (companions.isEmpty())
        co_return;
    // Each id is collected once: matches created by u1, u2, u1 ask for u1 and u2. A companion that
    // leaves its creator or game unset adds nothing.
    QStringList creators;
    QStringList games;
    for (const MatchCompanion &companion : std::as_const(companions)) {
        if (companion.user.isPresent() && !creators.contains(companion.user.value()))
            creators << companion.user.value();
        if (companion.game.isPresent() && !games.contains(companion.game.value()))
            games << companion.game.value();
    }
    // Loaded before the transaction opens, so no backend call runs inside it; if either load
    // throws, no match of the batch is stored.
    co_await m_users.getUsersByIds(creators);
    co_await m_games.getGamesByIds(games);
    const QStringList tables{QLatin1String(MatchTable::kName)};
    // One transaction for the whole list: either all the matches are stored or none is.
    auto batch = [companions](StoreSession &s) {
        for (const MatchCompanion &companion : companions)
            s.insertOrUpdate(companion);
    };
    co_await m_database->transaction(tables, std::move(batch));
}

QCoro::Task<qint64> MatchRepository::joinMatch(QString matchId, QString userId)
{
    try {
        co_return co_await addPlayer(std::move(matchId), std::move(userId));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in joinMatch"));
    }
}

QCoro::Task<qint64> MatchRepository::addPlayer(QString matchId, QString userId)
{
    // The match is not fetched here: joining one that is not stored is an error.
    const std::optional<MatchData> stored = co_await readMatch(m_database, matchId);
    if (!stored)
        throw RepositoryError(QStringLiteral("MatchRepository: match %1 is not stored").arg(matchId));
    // Runs before the test for a repeated join, so the player's row is made sure of in either
    // case.
    co_await m_users.getUserById(userId);
    // The join button and the socket event can both report one join.
    if (stored->joined.contains(userId))
        co_return 0;
    // The column holds the whole list, so the whole list is written again with the new player at
    // the end: u1 plus u2 gives u1, u2.
    const QStringList joined = stored->joined + QStringList{userId};
    const QStringList tables{QLatin1String(MatchTable::kName)};
    auto job = [matchId, joined](StoreSession &s) {
        // Only the field set here is written; the absent ones leave their columns as they are.
        MatchCompanion change;
        change.joined = joined;
        return s.update(change, QStringLiteral("\"id\" = ?"), {matchId});
    };
    co_return co_await m_database->write(tables, std::move(job));
}

QCoro::Task<qint64> MatchRepository::deleteMatch(QString matchId)
{
    const QStringList tables{QLatin1String(MatchTable::kName)};
    // An unknown id deletes nothing and is no error. A running watchMatchWithGame of a deleted
    // match gets an error event, as its query then finds no row.
    auto job
        = [matchId](StoreSession &s) { return s.deleteWhere(MatchTable(), QStringLiteral("\"id\" = ?"), {matchId}); };
    co_return co_await m_database->write(tables, std::move(job));
}

QCoro::Task<qint64> MatchRepository::updateMatchStatus(QString matchId, MatchStatus status)
{
    const QStringList tables{QLatin1String(MatchTable::kName)};
    auto job = [matchId, status](StoreSession &s) {
        // Carries the status alone, so the row's time of last update stays and isFresh judges it
        // as before.
        MatchCompanion change;
        change.status = status;
        return s.update(change, QStringLiteral("\"id\" = ?"), {matchId});
    };
    co_return co_await m_database->write(tables, std::move(job));
}

QCoro::Task<> MatchRepository::syncMatchesFrom(QDateTime date)
{
    try {
        const QList<Match> matches = co_await m_service->syncMatchesFrom(date);
        if (matches.isEmpty())
            co_return;
        QList<MatchCompanion> companions;
        for (const Match &match : matches)
            companions << toMatchCompanion(match);
        // Calls storeMatches and not saveMatches, so that a failure is reported once, under this
        // method's message.
        co_await storeMatches(std::move(companions));
    } catch (...) {
        repolog::rethrow(kClass, QStringLiteral("Error in syncMatchesFrom"));
    }
}

QCoro::Task<qint64> MatchRepository::deleteAll()
{
    co_return co_await AppDatabaseManagers(*m_database).match().deleteAll();
}
