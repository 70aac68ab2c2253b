// SPDX-License-Identifier: GPL-3.0-or-later
// The activity store in a PostgreSQL database, through libpq: several
// loggers at several stations write into one table at once.
#include "files/activity_store.h"

#include <cstdlib>
#include <libpq-fe.h>

namespace {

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
    name = "postgresql://" + (user.empty() ? "" : user + "@") + (host.rfind('/', 0) == 0 ? "" : host) +
           (port.empty() ? "" : ":" + port) + "/" + db + (host.rfind('/', 0) == 0 ? "?host=" + host : "");
    return true;
}

class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return r_; }
    bool ok() const
    {
        ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }

private:
    PGresult* r_;
};

class PostgresqlStore final : public ActivityStore {
public:
    PostgresqlStore(std::string conninfo, bool reading) : conninfo_(std::move(conninfo)), reading_(reading)
    {
        std::string ignored;
        if (!describe(conninfo_, name_, ignored)) name_ = "postgresql://";
    }
    ~PostgresqlStore() override { close(); }

    bool open(std::string& error, StoreFailure& failure) override
    {
        close();
        failure = StoreFailure::Fatal;
        std::string ignored;
        if (!describe(conninfo_, name_, error)) return false;
        // A store named without a time-out would hang on a host that is
        // gone; the connection string's own value wins.
        const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"10", "kestravo", conninfo_.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory");
            failure = refused_for_good(why) ? StoreFailure::Fatal : StoreFailure::Retry;
            error = (failure == StoreFailure::Fatal ? "cannot use the activity store "
                                                    : "cannot reach the activity store ") +
                    name_ + ": " + why;
            close();
            return false;
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        bool ok = reading_ ? check_shape(error) : set_up(error);
        if (!ok) {
            failure = PQstatus(conn_) == CONNECTION_OK ? StoreFailure::Fatal : StoreFailure::Retry;
            close();
        }
        return ok;
    }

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
                std::string ignored;
                exec("ROLLBACK", ignored);
                return false;
            }
        }
        return exec("COMMIT", error);
    }

    bool read(const activity_filter& f, std::vector<activity_row>& out, std::string& error) override
    {
        std::string sql = "SELECT row_key, station, slot, channel, frequency_hz, modulation, mode, start_time,"
                          " duration, signal, service, ";
        sql += version_ == ACTIVITY_SCHEMA_NO_AUDIO ? "''" : "audio_path";
        sql += " FROM activity WHERE true";
        std::vector<std::string> params;
        auto add = [&](const std::string& condition, const std::string& value) {
            params.push_back(value);
            sql += " AND " + condition + " $" + std::to_string(params.size());
        };
        if (f.since) add("start_time >=", std::to_string(*f.since));
        if (f.until) add("start_time <", std::to_string(*f.until));
        if (!f.station.empty()) add("station =", f.station);
        if (f.frequency) add("frequency_hz =", std::to_string(int64_t(*f.frequency) * 10));
        sql += " ORDER BY start_time, row_key";
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        Result r(PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        if (!r.ok()) {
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

private:
    // The server answered, and said no: trying again will not help.
    static bool refused_for_good(const std::string& why)
    {
        for (const char* text : {"does not exist", "authentication failed", "no password supplied", "invalid"})
            if (why.find(text) != std::string::npos) return true;
        return false;
    }

    std::string failed(const std::string& what) const
    {
        return what + " the activity store " + name_ + ": " + trimmed(PQerrorMessage(conn_));
    }

    bool exec(const char* sql, std::string& error)
    {
        Result r(PQexec(conn_, sql));
        if (r.ok()) return true;
        error = failed("cannot write");
        return false;
    }

    bool set_up(std::string& error)
    {
        if (!exec("BEGIN", error)) return false;
        Result lock(PQexec(conn_, setup_lock_sql));
        Result made(PQexec(conn_, create_sql));
        if (!lock.ok() || !made.ok()) {
            error = failed("cannot set up");
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
        if (stored_version() == ACTIVITY_SCHEMA_NO_AUDIO && !exec(activity_upgrade_sql, error)) {
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
        if (!check_shape(error) || !exec("CREATE INDEX IF NOT EXISTS activity_start ON activity (start_time)", error)) {
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
        return exec("COMMIT", error);
    }

    bool check_shape(std::string& error)
    {
        bool answered = false;
        long version = stored_version(&answered);
        if (!answered) {
            error = name_ + " holds no activity store: " + trimmed(PQerrorMessage(conn_));
            return false;
        }
        error = activity_version_problem(name_, version, reading_);
        if (!error.empty()) return false;
        version_ = int(version);
        Result c(PQexec(conn_, "SELECT column_name FROM information_schema.columns"
                               " WHERE table_schema = current_schema() AND table_name = 'activity'"));
        if (!c.ok()) {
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
        Result v(PQexec(conn_, "SELECT max(version) FROM kestravo_schema"));
        if (answered) *answered = v.ok();
        if (!v.ok() || PQgetisnull(v.get(), 0, 0)) return -1;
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
        Result r(PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        if (r.ok()) return true;
        error = failed("cannot store rows in");
        return false;
    }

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

    std::string conninfo_, name_;
    bool reading_;
    int version_ = ACTIVITY_SCHEMA_VERSION;
    PGconn* conn_ = nullptr;
};

} // namespace

std::unique_ptr<ActivityStore> make_postgresql_store(const std::string& conninfo, bool reading)
{
    return std::make_unique<PostgresqlStore>(conninfo, reading);
}
