/*
 * Serves games from the local game table and asks the backend only for ids the table lacks. Both
 * reads take the same path: look in the table, fetch what is missing, store it, then read the
 * table again, so callers get rows as stored and not as fetched. The helpers above the class hold
 * the SQL and run as jobs on the database; the batch read also clears RAWG id clashes in the
 * transaction that stores the games.
 */
#include "repositories/game_repository.h"

#include "database/app_database_managers.h"
#include "database/conversions.h"
#include "repositories/repository_error.h"
#include "repositories/repository_log.h"
#include "repositories/sql_lists.h"

#include <QSet>

namespace {

constexpr const char *kClass = "GameRepository";

// The single fetch leaves last_updated to the column default: a new row gets the
// current time, an updated one keeps its own.
GameCompanion fetchedCompanion(const Game &game)
{
    GameCompanion companion = toGameCompanion(game);
    companion.lastUpdated = decltype(companion.lastUpdated)::absent();
    return companion;
}

// The id is taken by value and copied into the job: a coroutine can outlive its caller's
// variables, so a reference could dangle once it suspends.
QCoro::Task<std::optional<GameData>> readGame(AppDatabase *database, QString id)
{
    auto job = [id](StoreSession &s) { return s.selectRow(GameTable(), QStringLiteral("WHERE \"id\" = ?"), {id}); };
    co_return co_await database->read(std::move(job));
}

QCoro::Task<QList<GameData>> readGames(AppDatabase *database, QStringList ids)
{
    if (ids.isEmpty())
        co_return QList<GameData>();
    // The placeholder list and the bound values both come from ids, so their counts agree. There
    // is no ORDER BY: the rows need not follow the order of ids, and an id given twice yields one
    // row.
    auto job = [ids](StoreSession &s) {
        return s.selectRows(GameTable(), QStringLiteral("WHERE \"id\" IN ") + sqllist::placeholders(ids.size()),
                            sqllist::values(ids));
    };
    co_return co_await database->read(std::move(job));
}

// The backend's game for a RAWG id stored under another id: the stored row goes and the
// matches of its old id follow the new one, so the unique RAWG id fails no batch.
// Returns the ids replaced.
QStringList replaceGameOfSameRawgId(StoreSession &s, const GameCompanion &companion)
{
    QStringList replaced;
    if (!companion.apiId.isPresent() || !companion.id.isPresent())
        return replaced;
    const QString id = companion.id.value();
    // The test on the id leaves out the game's own row, so storing the same game again is no
    // clash. Example: "a" is stored with RAWG id 7 and "b" arrives with 7; row "a" is deleted,
    // matches of game "a" now name "b", and "a" is returned.
    const QList<SqlRow> clashes
        = s.select(QStringLiteral("SELECT \"id\" FROM \"game\" WHERE \"api_id\" = ? AND \"id\" <> ?"),
                   {companion.apiId.value(), id});
    for (const SqlRow &row : clashes) {
        const QString old = row.values().first().text();
        s.execute(QStringLiteral("DELETE FROM \"game\" WHERE \"id\" = ?"), {old});
        // The matches may now name a game that is not in the table until the caller inserts it, so
        // this function and that insert belong in one transaction.
        s.execute(QStringLiteral("UPDATE \"match\" SET \"game\" = ? WHERE \"game\" = ?"), {id, old});
        replaced << old;
    }
    if (!replaced.isEmpty()) {
        s.markChanged(QLatin1String(GameTable::kName));
        s.markChanged(QLatin1String(MatchTable::kName));
    }
    return replaced;
}

} // namespace

// Members are initialised in the order the header declares them. The default service reads
// environment.storage before the last initialiser moves the environment away, so m_environment
// must stay declared after m_service.
GameRepository::GameRepository(AppDatabase &database, std::shared_ptr<GamesService> service,
                               RepositoryEnvironment environment)
    : m_database(&database)
    , m_service(service ? std::move(service) : std::make_shared<GamesService>(environment.storage))
    , m_environment(std::move(environment))
{
}

QCoro::Task<GameData> GameRepository::getGameById(QString id)
{
    const std::optional<GameData> stored = co_await readGame(m_database, id);
    if (stored)
        co_return *stored;
    const GamesService service(m_environment.storage);
    const Game game = co_await service.getGameById(id);
    co_await createOrUpdateGame(fetchedCompanion(game));
    // Looked up by the id asked for, not by the fetched game's: an answer that carries another id
    // is stored, yet ends in the error below.
    const std::optional<GameData> written = co_await readGame(m_database, id);
    if (!written)
        throw RepositoryError(QStringLiteral("GameRepository: game %1 is missing after it was stored").arg(id));
    co_return *written;
}

QCoro::Task<qint64> GameRepository::createOrUpdateGame(GameCompanion companion)
{
    co_return co_await m_database->insertOrUpdate(std::move(companion));
}

QCoro::Task<QList<GameData>> GameRepository::getGamesByIds(QStringList ids)
{
    const QList<GameData> stored = co_await readGames(m_database, ids);
    QSet<QString> have;
    for (const GameData &row : stored)
        have.insert(row.id);
    // Keeps the order of the request: for ids a, b, c with b stored, a and c are fetched.
    QStringList missing;
    for (const QString &id : std::as_const(ids))
        if (!have.contains(id))
            missing << id;
    if (!missing.isEmpty()) {
        const QList<Game> games = co_await m_service->getGamesByIds(missing);
        QList<GameCompanion> companions;
        for (const Game &game : games)
            companions << toGameCompanion(game);
        // The match table is named too, as replacing a game can rewrite the matches' game column.
        const QStringList tables{QLatin1String(GameTable::kName), QLatin1String(MatchTable::kName)};
        auto batch = [companions](StoreSession &s) {
            QStringList replaced;
            for (const GameCompanion &companion : companions) {
                // The clash is cleared before each insert, as two rows may not share a RAWG id. It
                // runs game by game, so it also sees the rows this batch has already inserted.
                replaced << replaceGameOfSameRawgId(s, companion);
                s.insertOrUpdate(companion);
            }
            return replaced;
        };
        QStringList replaced;
        try {
            replaced = co_await m_database->transaction(tables, std::move(batch));
        } catch (...) {
            repolog::rethrow(kClass, QStringLiteral("storing the fetched games failed"));
        }
        // Reached after the transaction has succeeded, so the warning never tells of a replacement
        // that was rolled back.
        if (!replaced.isEmpty()) {
            appLog().warning(
                QStringLiteral(
                    "GameRepository: replaced the stored games %1, whose RAWG ids the backend now gives other games")
                    .arg(replaced.join(QStringLiteral(", "))));
        }
    }
    // Ids the backend did not return are just absent from the result; unlike getGameById, this
    // read does not throw for them.
    co_return co_await readGames(m_database, ids);
}

QCoro::Task<qint64> GameRepository::deleteAll()
{
    co_return co_await AppDatabaseManagers(*m_database).game().deleteAll();
}
