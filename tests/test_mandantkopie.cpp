// The whole-client copy between stores: values arrive exactly, one client
// under two spellings is refused, --force leaves other programs' tables
// alone, a signal leaves nothing behind, and no password is ever shown.
#include "../bench/generator.h"
#include "programm.h"
#include "speicher.h"
#include "sqlhilfe.h"

#include "entry/zustand.h"
#include "store/datenzugriff.h"

#include <QProcess>
#include <csignal>

using namespace hmz;
using namespace hmz::test;

namespace {

class MandantKopie : public testing::TestWithParam<Speicherart> {};

QString ersterWert(const QString& name, const QString& sql) {
    auto db = db::Engine::instance().OpenDatabase(name, false, true, QStringLiteral(";pwd=") + DatenbankPasswort);
    QString out;
    db->Zeilen(sql, [&](const std::vector<Variant>& z) { out = z.at(0).toString(); });
    return out;
}

}  // namespace

// Integers beyond 32 bits, in a table and a column a client may carry
// beside its own, go there and back without passing through a double.
TEST_P(MandantKopie, SixtyFourBitIntegersArriveExactly) {
    TestSpeicher mitte(GetParam());
    HMZ_SPEICHER_ODER_UEBERSPRINGEN(mitte);
    const QString quelle = mitte.pfad("quelle.db"), zurueck = mitte.pfad("zurueck.db");
    ASSERT_EQ(hmzres({"init", "--db", quelle}).status, 0);
    {
        auto db = db::Engine::instance().OpenDatabase(quelle, false, false, QStringLiteral(";pwd=") + DatenbankPasswort);
        db->Execute(QStringLiteral("CREATE TABLE Fremd (Gross INTEGER)"));
        db->Execute(QStringLiteral("INSERT INTO Fremd VALUES (9007199254740993)"));
        db->Execute(QStringLiteral("ALTER TABLE ObjDaten ADD COLUMN Extra INTEGER"));
        db->Execute(QStringLiteral("INSERT INTO ObjDaten (ObjNummer, Extra) VALUES (1, -9007199254740993)"));
    }
    for (const auto& [von, nach] : {std::pair{quelle, mitte.name()}, std::pair{mitte.name(), zurueck}}) {
        const auto l = hmzres({"copy", "--from", von, "--to", nach});
        ASSERT_EQ(l.status, 0) << l.fehler.toStdString();
    }
    auto con = testhilfe::verbinden(zurueck, DatenbankPasswort, true);
    EXPECT_EQ(testhilfe::zahl(con.get(), "SELECT Gross FROM Fremd"), 9007199254740993);
    EXPECT_EQ(testhilfe::zahl(con.get(), "SELECT Extra FROM ObjDaten"), -9007199254740993);
}

// Ctrl-C or SIGTERM in the middle: one line that nothing was copied, the
// status of the signal, and neither a client nor a temporary file.
TEST_P(MandantKopie, ASignalStopsTheCopyAndLeavesNothing) {
    TestSpeicher ziel(GetParam());
    HMZ_SPEICHER_ODER_UEBERSPRINGEN(ziel);
    const QString quelle = ziel.pfad("quelle.db");
    bench::generieren(quelle, {.objekte = 100, .buchungen = 30000, .seed = 2});
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.start(HMZ_BINARY, {"copy", "--from", quelle, "--to", ziel.name()});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray aus;
        while (!aus.contains('\n') && p.waitForReadyRead(10000)) aus += p.readAllStandardOutput();
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal);
        const QString fehler = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(fehler.contains("nichts kopiert") && fehler.count('\n') == 1) << fehler.toStdString();
        EXPECT_FALSE(db::Engine::instance().Vorhanden(ziel.name()));
        EXPECT_EQ(QDir(ziel.pfad("")).entryList({".mandant.db*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Speicher, MandantKopie, testing::Values(Speicherart::Datei, Speicherart::Server), speicherName);

// One database and schema under two spellings is the same client: refused
// before any work. --force replaces the client's tables, every year's
// bookings included, and nothing else the schema holds.
TEST(MandantKopieServer, SameClientIsRefusedAndForceKeepsOtherTables) {
    TestSpeicher ziel(Speicherart::Server), quelle(Speicherart::Datei);
    HMZ_SPEICHER_ODER_UEBERSPRINGEN(ziel);
    ASSERT_EQ(hmzres({"init", "--db", quelle.name()}).status, 0);
    ASSERT_EQ(hmzres({"copy", "--from", quelle.name(), "--to", ziel.name()}).status, 0);
    // Two spellings libpq reads alike, and two host names of one server.
    for (const auto& [von, nach] : {std::pair{"postgresql://", "postgres://"}, std::pair{"@localhost", "@127.0.0.1"}}) {
        const auto gleich = hmzres({"copy", "--from", ziel.name(), "--to", QString(ziel.name()).replace(von, nach), "--force"}, 5000);
        EXPECT_TRUE(gleich.beendet) << nach;
        EXPECT_EQ(gleich.status, 2) << gleich.fehler.toStdString();
    }

    {
        auto db = db::Engine::instance().OpenDatabase(ziel.name(), false, false, {});
        db->Execute(QStringLiteral("CREATE TABLE AndereAnwendung (Wert INTEGER)"));
        db->Execute(QStringLiteral("INSERT INTO AndereAnwendung VALUES (7)"));
        db->Execute(QStringLiteral("CREATE TABLE ObjKanzleiBuchungen1999 (BuNr INTEGER)"));
    }
    const auto l = hmzres({"copy", "--from", quelle.name(), "--to", ziel.name(), "--force"});
    ASSERT_EQ(l.status, 0) << l.fehler.toStdString();
    auto db = db::Engine::instance().OpenDatabase(ziel.name(), false, true, {});
    EXPECT_EQ(ersterWert(ziel.name(), "SELECT Wert FROM AndereAnwendung"), "7");
    EXPECT_FALSE(db->Tabellen().contains("objkanzleibuchungen1999"));
}

// Every form a password may take, against every place a name is shown.
TEST(ServerName, NoPasswordIsEverShown) {
    const char* const uris[] = {
        "postgresql://u:TopSecret1@localhost:1/db",
        "postgres://u@localhost:1/db?password=TopSecret1&connect_timeout=2",
        "postgresql://u:TopSecret1@[::1/db",
        "postgresql://localhost:1/db?password=TopSecret1&port=x",
    };
    for (const QString uri : uris) {
        SCOPED_TRACE(uri.toStdString());
        const QString name = db::Engine::Anzeigename(uri);
        EXPECT_FALSE(name.contains("TopSecret1")) << name.toStdString();
        EXPECT_TRUE(name.contains("localhost") || name.contains("::1")) << name.toStdString();
        try {
            db::Engine::instance().OpenDatabase(uri, false, true, {});
            ADD_FAILURE() << "opened";
        } catch (const Fehler& e) {
            EXPECT_FALSE(e.Beschreibung().contains("TopSecret1")) << e.Beschreibung().toStdString();
        }
        for (const QStringList& args : {QStringList{"copy", "--from", uri, "--to", "/nirgends/x.db"},
                                        QStringList{"copy", "--from", "/nirgends/x.db", "--to", uri},
                                        QStringList{"copy", "--from", uri, "--to", uri}}) {
            const auto l = hmzres(args, 10000);
            EXPECT_FALSE((l.aus + l.fehler).contains("TopSecret1")) << (l.aus + l.fehler).toStdString();
        }
    }
    const auto hilfe = hmzres({"--help"});
    EXPECT_FALSE(hilfe.aus.contains("password@") || hilfe.fehler.contains("password@"));
}
