// The stores a test runs on: a client file in a temporary folder, or a fresh
// schema of its own on the test server (HMZRES_PG_URI, by default the CI
// database), so that tests running in parallel never meet. Without a server
// the server case is skipped, unless HMZRES_REQUIRE_PG=1 (CI) makes that a
// failure.
#pragma once

#include "store/datenzugriff.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace hmz::test {

enum class Speicherart { Datei, Server };

inline std::string speicherName(const testing::TestParamInfo<Speicherart>& i) {
    return i.param == Speicherart::Datei ? "Datei" : "Server";
}

// Sent by a second workstation with its transaction open: commits once
// another connection waits for one of its locks.
inline constexpr const char* CommitSobaldJemandWartet =
    "DO $$ BEGIN FOR i IN 1..2000 LOOP EXIT WHEN EXISTS (SELECT FROM pg_locks WHERE pg_backend_pid() = "
    "ANY(pg_blocking_pids(pid))); PERFORM pg_sleep(0.002); END LOOP; END $$; COMMIT";

inline QString serverUri() {
    const QString uri = qEnvironmentVariable("HMZRES_PG_URI");
    return uri.isEmpty() ? QStringLiteral("postgresql://hmz:hmz@localhost:5432/hmztest") : uri;
}

// A client location in the chosen store; removed again at the end.
class TestSpeicher {
public:
    explicit TestSpeicher(Speicherart art) : art_(art) {
        if (art == Speicherart::Datei) {
            name_ = dir_.filePath(QStringLiteral("mandant.db"));
            return;
        }
        basis_ = serverUri();
        schema_ = QStringLiteral("hmztest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++zaehler());
        if (!ausfuehren(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema_))) return;
        QUrl url(basis_);
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("options"), QStringLiteral("-csearch_path=%1").arg(schema_));
        url.setQuery(query);
        name_ = url.toString(QUrl::FullyEncoded);
    }
    ~TestSpeicher() {
        if (!schema_.isEmpty() && !name_.isEmpty()) ausfuehren(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema_));
    }

    // Empty when the server cannot be reached (the test then skips or fails).
    const QString& name() const { return name_; }
    QString pfad(const QString& datei) const { return dir_.filePath(datei); }
    QString grund() const { return grund_; }

private:
    Speicherart art_;
    QTemporaryDir dir_;
    QString name_, basis_, schema_, grund_;

    static int& zaehler() {
        static int n = 0;
        return n;
    }
    bool ausfuehren(const QString& sql) {
        const QByteArray uri = basis_.toUtf8();
        const char* keys[] = {"dbname", "connect_timeout", nullptr};
        const char* values[] = {uri.constData(), "5", nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 1);
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok) grund_ = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        } else {
            grund_ = QString::fromUtf8(PQerrorMessage(c));
        }
        PQfinish(c);
        return ok;
    }
};

// Skips (or fails, with HMZRES_REQUIRE_PG=1) when the store is not there.
#define HMZ_SPEICHER_ODER_UEBERSPRINGEN(speicher)                                                       \
    if ((speicher).name().isEmpty()) {                                                                 \
        if (qEnvironmentVariable("HMZRES_REQUIRE_PG") == QLatin1String("1"))                           \
            FAIL() << "no test server: " << (speicher).grund().toStdString();                          \
        GTEST_SKIP() << "no test server: " << (speicher).grund().toStdString();                        \
    }

}  // namespace hmz::test
