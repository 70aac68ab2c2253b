// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store in a PostgreSQL database, through libpq: several
// loggers at several stations write into one table at once.
#include "files/activity_store.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

// Stores and reads activity rows through a non-blocking libpq connection. open connects, then a
// writer sets up or upgrades the tables while a reader only checks them; write and read need that
// connection. Every statement passes through query, which sends it and collects the results under
// one deadline, with wait_for doing the waiting. A failure leaves its reason in why_ and marks in
// passing_ whether it may pass, from which open tells a lasting failure from one worth another
// try. abandon ends a running wait through a flag and a pipe.
const char* const create_sql = "CREATE TABLE IF NOT EXISTS kestravo_schema (version INTEGER NOT NULL);"
                               "CREATE TABLE IF NOT EXISTS activity ("
                               " row_key TEXT PRIMARY KEY,"
                               " station TEXT NOT NULL,"
                               " slot INTEGER NOT NULL,"
                               " channel INTEGER NOT NULL,"
                               " frequency_hz BIGINT NOT NULL,"
                               " modulation TEXT NOT NULL,"
                               " mode TEXT NOT NULL,"
                               " start_time BIGINT NOT NULL,"
                               " duration INTEGER NOT NULL,"
                               " signal INTEGER NOT NULL,"
                               " service TEXT NOT NULL,"
                               " audio_path TEXT NOT NULL DEFAULT '');"
                               "INSERT INTO kestravo_schema (version) SELECT 2"
                               " WHERE NOT EXISTS (SELECT 1 FROM kestravo_schema);";
// Any number, the same in every writer: two writers that set up an empty
// database at once take turns.
const char* const setup_lock_sql = "SELECT pg_advisory_xact_lock(4711020519)";
// Each row takes 12 parameters, so a full statement has 500 * 12 = 6000, well below the protocol's
// limit of 65535.
constexpr size_t ROWS_PER_STATEMENT = 500;
constexpr int FIELDS = 12;

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Libpq's own reading of the string: a safe name for messages (never the
// password), or false with the reason.
bool describe(const std::string& conninfo, std::string& name, std::string& error)
{
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &why);
    if (!options) {
        error = "the connection string is wrong: " + trimmed(why ? why : "out of memory");
        PQfreemem(why);
        return false;
    }
    std::string user, host, port, db;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        std::string key = o->keyword, value = o->val ? o->val : "";
        if (key == "user") user = value;
        if (key == "host") host = value;
        if (key == "port") port = value;
        if (key == "dbname") db = value;
    }
    PQconninfoFree(options);
    // A host that begins with a slash is a socket directory and goes behind the database name:
    // host /run/pg with database log ends in /log?host=/run/pg, while host db1 with port 5433 ends
    // in db1:5433/log.
    name = "postgresql://" + (user.empty() ? "" : user + "@") + (host.rfind('/', 0) == 0 ? "" : host) +
           (port.empty() ? "" : ":" + port) + "/" + db + (host.rfind('/', 0) == 0 ? "?host=" + host : "");
    return true;
}

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

bool result_ok(const Result& r)
{
    ExecStatusType s = PQresultStatus(r.get());
    return r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
}

using Clock = std::chrono::steady_clock;

class PostgresqlStore final : public ActivityStore {
public:
    PostgresqlStore(std::string conninfo, bool reading) : conninfo_(std::move(conninfo)), reading_(reading)
    {
        std::string ignored;
        if (!describe(conninfo_, name_, ignored)) name_ = "postgresql://";
        // Non-blocking, so that abandon cannot hang on a full pipe. Without a pipe wait_for still
        // notices the flag, within about a second.
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    }
    ~PostgresqlStore() override
    {
        close();
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }

    bool open(std::string& error, StoreFailure& failure) override
    {
        close();
        failure = StoreFailure::Fatal;
        if (!describe(conninfo_, name_, error)) return false;
        if (!connect()) {
            failure = refused_for_good(why_) ? StoreFailure::Fatal : StoreFailure::Retry;
            error = (failure == StoreFailure::Fatal ? "cannot use the activity store "
                                                    : "cannot reach the activity store ") +
                    name_ + ": " + why_;
            close();
            return false;
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        bool ok = reading_ ? check_shape(error) : set_up(error);
        if (!ok) {
            // Judged before close clears conn_. A lost connection, which query has closed already,
            // or a passing error gives Retry; an answer that stands, such as a missing column,
            // gives Fatal.
            failure =
                conn_ && PQstatus(conn_) == CONNECTION_OK && !passing_ ? StoreFailure::Fatal : StoreFailure::Retry;
            close();
        }
        return ok;
    }

    // All rows go in one transaction, so a failed insert leaves nothing of the batch behind. 1200
    // rows become statements of 500, 500 and 200. If the connection breaks during COMMIT, the rows
    // may be stored although this returns false; sending them again adds no duplicates, because
    // known keys are skipped.
    bool write(const std::vector<activity_row>& rows, std::string& error) override
    {
        if (!conn_) {
            error = "the activity store " + name_ + " is not open";
            return false;
        }
        if (!exec("BEGIN", error)) return false;
        for (size_t at = 0; at < rows.size(); at += ROWS_PER_STATEMENT) {
            size_t n = std::min(ROWS_PER_STATEMENT, rows.size() - at);
            if (!insert(rows, at, n, error)) {
                rollback();
                return false;
            }
        }
        return exec("COMMIT", error);
    }

    bool read(const activity_filter& f, std::vector<activity_row>& out, std::string& error) override
    {
        std::string sql = "SELECT row_key, station, slot, channel, frequency_hz, modulation, mode, start_time,"
                          " duration, signal, service, ";
        // The older table has no audio_path; the empty text keeps the column count, so row_of can
        // read column 11 in both cases.
        sql += version_ == ACTIVITY_SCHEMA_NO_AUDIO ? "''" : "audio_path";
        sql += " FROM activity WHERE true";
        std::vector<std::string> params;
        // The parameter's number is the size of params after the push: since and station alone
        // give start_time >= $1 and station = $2. Values travel as parameters and not inside the
        // SQL text. WHERE true lets each condition begin with AND.
        auto add = [&](const std::string& condition, const std::string& value) {
            params.push_back(value);
            sql += " AND " + condition + " $" + std::to_string(params.size());
        };
        if (f.since) add("start_time >=", std::to_string(*f.since));
        if (f.until) add("start_time <", std::to_string(*f.until));
        if (!f.station.empty()) add("station =", f.station);
        // Rows count in tens of Hz, the table in Hz: 14550000 becomes 145500000. The product is
        // made in 64 bits because it can exceed 32.
        if (f.frequency) add("frequency_hz =", std::to_string(int64_t(*f.frequency) * 10));
        sql += " ORDER BY start_time, row_key";
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        Result r = query(sql, values);
        if (!result_ok(r)) {
            error = failed("cannot read");
            return false;
        }
        for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(row_of(r.get(), i));
        return true;
    }

    void close() override
    {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
    }

    std::string name() const override { return name_; }

    void abandon() override
    {
        // The flag is set before the byte is written, so a wait that the pipe wakes finds it set.
        // Nothing clears the flag or drains the pipe: after this, each later wait on this store
        // fails at once, those of a new open included.
        abandoned_ = true;
        if (wake_[1] >= 0 && ::write(wake_[1], "x", 1) < 0) {
            // full already: a wait ends all the same
        }
    }

private:
    // Waits until the socket is ready for `events`; false with why_ at the
    // deadline or once the store is given up.
    bool wait_for(short events, Clock::time_point deadline)
    {
        for (;;) {
            if (abandoned_) {
                why_ = "given up at the end";
                return false;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                why_ = "no answer in time";
                return false;
            }
            // PQsocket is asked in each round, since libpq may switch sockets while it works
            // through hosts and addresses.
            pollfd fds[2] = {{PQsocket(conn_), events, 0}, {wake_[0], POLLIN, 0}};
            // At most a second at a time, so the flag is looked at even when there is no pipe. A
            // round that ends without socket activity, also after EINTR, goes on with the time
            // left.
            int n = poll(fds, wake_[0] >= 0 ? 2 : 1, int(std::min<long long>(left, 1000)));
            if (n < 0 && errno != EINTR) {
                why_ = "cannot wait for the server";
                return false;
            }
            if (n > 0 && fds[0].revents) return true;
        }
    }

    // Connects without blocking, within the connect limit. A connection
    // string's own values win over these.
    bool connect()
    {
        // libpq takes the keys in order and a later one wins. dbname carries the whole connection
        // string, expanded because of the last argument of PQconnectStartParams, so it has to stay
        // last for the string to override the defaults.
        const char* keys[] = {
            "connect_timeout",  "application_name", "keepalives", "keepalives_idle", "keepalives_interval",
            "keepalives_count", "tcp_user_timeout", "options",    "dbname",          nullptr};
        // The server ends a statement that waits on a lock before this
        // side gives up on it.
        const std::string options = "-c statement_timeout=" + std::to_string(STORE_CALL_LIMIT_MS * 2 / 3);
        const char* values[] = {"10",   "kestravo", "1", "30", "10", "3", "60000", options.c_str(), conninfo_.c_str(),
                                nullptr};
        const auto deadline = Clock::now() + std::chrono::milliseconds(STORE_CONNECT_LIMIT_MS);
        conn_ = PQconnectStartParams(keys, values, 1);
        if (!conn_) {
            why_ = "out of memory";
            return false;
        }
        // libpq asks for this start: before the first PQconnectPoll, wait as if it had returned
        // PGRES_POLLING_WRITING.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK) {
            if (state == PGRES_POLLING_FAILED || PQstatus(conn_) == CONNECTION_BAD) {
                why_ = trimmed(PQerrorMessage(conn_));
                return false;
            }
            if (!wait_for(state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) return false;
            state = PQconnectPoll(conn_);
        }
        return PQsetnonblocking(conn_, 1) == 0;
    }

    // Runs `sql` within the call limit: its result, the first failed one
    // of several statements, or null with why_ when the connection is lost
    // (it is closed then).
    Result query(const std::string& sql, const std::vector<const char*>& params = {})
    {
        why_.clear();
        passing_ = false;
        if (!conn_) {
            why_ = "not connected";
            return nullptr;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(STORE_CALL_LIMIT_MS);
        // Only PQsendQuery accepts several statements in one string, as create_sql has; with
        // parameters there may be just one.
        int sent = params.empty() ? PQsendQuery(conn_, sql.c_str())
                                  : PQsendQueryParams(conn_, sql.c_str(), int(params.size()), nullptr, params.data(),
                                                      nullptr, nullptr, 0);
        if (!sent) return lost();
        int flushed;
        // Waiting for input as well avoids a deadlock: the server may stop reading until its own
        // output is taken.
        while ((flushed = PQflush(conn_)) == 1)
            if (!wait_for(POLLIN | POLLOUT, deadline) || !PQconsumeInput(conn_)) return lost();
        if (flushed < 0) return lost();
        Result kept;
        // Results have to be fetched until the null one, or the connection takes no further
        // command. A later result replaces a good one, and a failed one stays: of several good
        // statements the last counts.
        for (;;) {
            while (PQisBusy(conn_))
                if (!wait_for(POLLIN, deadline) || !PQconsumeInput(conn_)) return lost();
            Result r(PQgetResult(conn_));
            if (!r) break;
            if (!kept || result_ok(kept)) kept = std::move(r);
        }
        if (!result_ok(kept)) {
            why_ = trimmed(kept ? PQresultErrorMessage(kept.get()) : PQerrorMessage(conn_));
            // A statement cut short (a lock held past the time-out), a
            // deadlock or a server short of resources may pass.
            const char* state = kept ? PQresultErrorField(kept.get(), PG_DIAG_SQLSTATE) : nullptr;
            // The first two characters are the error class: 57014, a cancelled statement, gives
            // 57, and 40P01, a deadlock, gives 40.
            const std::string cls = state ? std::string(state, 2) : "";
            passing_ = cls == "57" || cls == "40" || cls == "53" || cls == "55";
        }
        return kept;
    }

    // Closes the connection because an unfinished statement may still be running on it, and its
    // late results would mix with the next call's. The libpq message is read first, as PQfinish
    // frees it; a reason from wait_for is kept.
    Result lost()
    {
        if (why_.empty()) why_ = trimmed(PQerrorMessage(conn_));
        close();
        return nullptr;
    }

    // The server answered, and said no: trying again will not help.
    static bool refused_for_good(const std::string& why)
    {
        for (const char* text : {"does not exist", "authentication failed", "no password supplied", "invalid"})
            if (why.find(text) != std::string::npos) return true;
        return false;
    }

    std::string failed(const std::string& what) const { return what + " the activity store " + name_ + ": " + why_; }

    bool exec(const char* sql, std::string& error)
    {
        if (result_ok(query(sql))) return true;
        error = failed("cannot write");
        return false;
    }

    // Ends a failed transaction; why it failed stays as it was.
    void rollback()
    {
        // query clears both fields, so ROLLBACK would wipe out the reason, and open would judge
        // passing_ by the wrong statement.
        const std::string why = why_;
        const bool passing = passing_;
        std::string ignored;
        exec("ROLLBACK", ignored);
        why_ = why;
        passing_ = passing;
    }

    // Everything runs in one transaction, so a failure at a later step undoes the tables as well.
    // The lock comes before them and lasts until COMMIT or ROLLBACK; a second writer waits there
    // and then finds the tables made.
    bool set_up(std::string& error)
    {
        if (!exec("BEGIN", error)) return false;
        if (!result_ok(query(setup_lock_sql)) || !result_ok(query(create_sql))) {
            error = failed("cannot set up");
            rollback();
            return false;
        }
        // create_sql leaves existing tables alone and writes version 2 only where no version is
        // stored, so an older database still gives its old number here. check_shape below reads
        // the version again after the upgrade.
        if (stored_version() == ACTIVITY_SCHEMA_NO_AUDIO && !exec(activity_upgrade_sql, error)) {
            rollback();
            return false;
        }
        if (!check_shape(error) || !exec("CREATE INDEX IF NOT EXISTS activity_start ON activity (start_time)", error)) {
            rollback();
            return false;
        }
        return exec("COMMIT", error);
    }

    bool check_shape(std::string& error)
    {
        bool answered = false;
        // -1 can mean a failed query or a table without a version; answered tells the two apart.
        long version = stored_version(&answered);
        if (!answered) {
            error = name_ + " holds no activity store: " + why_;
            return false;
        }
        error = activity_version_problem(name_, version, reading_);
        if (!error.empty()) return false;
        version_ = int(version);
        Result c = query("SELECT column_name FROM information_schema.columns"
                         " WHERE table_schema = current_schema() AND table_name = 'activity'");
        if (!result_ok(c)) {
            error = failed("cannot read the shape of");
            return false;
        }
        std::vector<std::string> columns;
        for (int i = 0; i < PQntuples(c.get()); ++i) columns.emplace_back(PQgetvalue(c.get(), i, 0));
        std::string missing = missing_activity_columns(columns, version_);
        if (!missing.empty()) {
            error = "the table activity in " + name_ + " has the wrong shape; it lacks: " + missing;
            return false;
        }
        return true;
    }

    // The schema version the database says it has; -1 for none.
    long stored_version(bool* answered = nullptr)
    {
        Result v = query("SELECT max(version) FROM kestravo_schema");
        if (answered) *answered = result_ok(v);
        // max over an empty table still returns one row, holding NULL, so row 0 exists whenever
        // the query succeeded.
        if (!result_ok(v) || PQgetisnull(v.get(), 0, 0)) return -1;
        return std::atol(PQgetvalue(v.get(), 0, 0));
    }

    bool insert(const std::vector<activity_row>& rows, size_t at, size_t n, std::string& error)
    {
        std::string sql = "INSERT INTO activity (row_key, station, slot, channel, frequency_hz, modulation, mode,"
                          " start_time, duration, signal, service, audio_path) VALUES ";
        std::vector<std::string> text;
        text.reserve(n * FIELDS);
        for (size_t i = 0; i < n; ++i) {
            const activity_row& r = rows[at + i];
            sql += i ? ",(" : "(";
            // Numbers run on across rows: row i = 1, field f = 0 gives 1 * 12 + 0 + 1 = 13, so the
            // second row uses $13 to $24.
            for (int f = 0; f < FIELDS; ++f) sql += (f ? ",$" : "$") + std::to_string(i * FIELDS + size_t(f) + 1);
            sql += ")";
            for (std::string v :
                 {r.key, r.station, std::to_string(r.slot), std::to_string(r.channel),
                  std::to_string(int64_t(r.frequency) * 10), r.modulation, r.mode, std::to_string(r.start),
                  std::to_string(r.duration), std::to_string(r.signal), r.service, r.audio})
                text.push_back(std::move(v));
        }
        sql += " ON CONFLICT (row_key) DO NOTHING";
        std::vector<const char*> values;
        values.reserve(text.size());
        for (const auto& t : text) values.push_back(t.c_str());
        if (result_ok(query(sql, values))) return true;
        error = failed("cannot store rows in");
        return false;
    }

    // Column numbers follow the SELECT list in read, so the two have to change together. The
    // frequency goes back from Hz to tens of Hz.
    static activity_row row_of(PGresult* r, int i)
    {
        auto text = [&](int col) { return std::string(PQgetvalue(r, i, col)); };
        auto number = [&](int col) { return std::atoll(PQgetvalue(r, i, col)); };
        activity_row row;
        row.key = text(0);
        row.station = text(1);
        row.slot = int(number(2));
        row.channel = int(number(3));
        row.frequency = uint32_t(number(4) / 10);
        row.modulation = text(5);
        row.mode = text(6);
        row.start = number(7);
        row.duration = uint32_t(number(8));
        row.signal = int(number(9));
        row.service = text(10);
        row.audio = text(11);
        return row;
    }

    // conninfo_ may hold a password, so messages use name_ instead.
    std::string conninfo_, name_;
    bool reading_;
    // What check_shape last accepted; read chooses its last column by it.
    int version_ = ACTIVITY_SCHEMA_VERSION;
    PGconn* conn_ = nullptr;
    std::string why_;      // why the last call failed
    bool passing_ = false; // and that it may pass
    std::atomic<bool> abandoned_{false};
    int wake_[2] = {-1, -1}; // written by abandon, to end a wait at once
};

} // namespace

// Nothing is connected yet: open has to come first, and it also reports a connection string that
// cannot be parsed.
std::unique_ptr<ActivityStore> make_postgresql_store(const std::string& conninfo, bool reading)
{
    return std::make_unique<PostgresqlStore>(conninfo, reading);
}
