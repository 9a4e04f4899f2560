// An installed copy and its sample designs: a design opened from the installed data is saved among the
// user's designs, its configuration files start there, and nothing is made in the installed folders.
#include "WalkSupport.h"

#include "app/DocManager.h"
#include "chip/ChipManager.h"
#include "config/Router.h"
#include "tests/common/ScopedEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <map>

using namespace walk;

namespace {

// Every file and folder under a folder with the file's bytes.
std::map<QString, QByteArray> listing(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray bytes = "<folder>";
        if (info.isFile() && !info.isSymLink()) {
            QFile f(path);
            bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        out[QDir(folder).relativeFilePath(path)] = bytes;
    }
    return out;
}

} // namespace

// A prefix laid out as cmake/Install.cmake installs it (programs in bin/, data under share/vemo/, the
// components in lib/vemo/), the user's home of its own; the sample design lies in the installed data.
class InstalledCopy : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        prefix = root + "prefix/";
        share = prefix + "share/vemo/";
        home = root + "home";
        QDir().mkpath(QString::fromStdString(prefix + "bin"));
        QDir().mkpath(QString::fromStdString(prefix + "lib"));
        QDir().mkpath(QString::fromStdString(share + "Circuits"));
        QDir().mkpath(QString::fromStdString(home));
        for (const char* folder : {"VMdata", "Libraries", "Help"})
            ASSERT_TRUE(QFile::link(QString::fromStdString(std::string(VEMO_BIN_DIR) + "/" + folder),
                                    QString::fromStdString(share + folder)));
        ASSERT_TRUE(QFile::link(QStringLiteral(VEMO_BIN_DIR), QString::fromStdString(prefix + "lib/vemo")));
        sample = share + "Circuits/OneChip.vmo";
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_DATA_DIR "/Circuits/OneChip.vmo"), QString::fromStdString(sample)));
        env.set("HOME", home.c_str());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
            env.set(name, nullptr);
        vemo::clearFolderOverrides();
        vemo::setExecutableFolderOverride(prefix + "bin");
        vemo::setSettingsFileOverride(root + "VEMO.ini");
        ASSERT_TRUE(vemo::isInstalledCopy());
        documents = home + "/Documents/VEMO/";
        ASSERT_EQ(GetCircuitsFolder(), documents);
        ASSERT_TRUE(vemo::ensureUserFolders());
        installed = listing(QString::fromStdString(share));
        previousDialog = DocumentManager::SetFileDialog(
            [this](const std::string& proposal, const std::string& title, bool, const std::string&) {
                proposals.push_back(title + ": " + proposal);
                const std::string answer = dialogAnswers.empty() ? std::string() : dialogAnswers.front();
                if (!dialogAnswers.empty())
                    dialogAnswers.erase(dialogAnswers.begin());
                return answer;
            });
    }
    void TearDown() override
    {
        DocumentManager::SetFileDialog(previousDialog);
        RealWindowFixture::TearDown();
    }

    // The sample opened by File > Open as a user opens it.
    void openSample()
    {
        dialogAnswers = {sample};
        QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([this] { return frame->GetDocument().GetPathName() == sample; }));
        ASSERT_FALSE(Singleton<ChipManager>::Instance()->GetChips().empty());
        proposals.clear();
    }

    ScopedEnvironment env;
    std::string prefix, share, home, sample, documents;
    std::map<QString, QByteArray> installed;
    DocumentManager::FileDialog previousDialog;
    std::vector<std::string> proposals, dialogAnswers;
};

TEST_F(InstalledCopy, ASampleIsSavedAmongTheUsersDesignsAndItsFolderIsNotRemembered)
{
    startWindow();
    openSample();
    EXPECT_EQ(GetLastFolder(), documents) << "the samples' folder is not remembered";
    EXPECT_EQ(vemo::GetProfileString("QuorlexDesigner2", "LastFolder", "(none)"), "(none)");
    EXPECT_EQ(DocumentManager::ProposeFileName(""), documents + "*.vmo");

    // Ctrl+S asks for a new file instead of writing over the sample; cancelled, nothing is written.
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return !proposals.empty(); }));
    EXPECT_EQ(proposals, std::vector<std::string>{"Save As: " + documents + "OneChip.vmo"});
    EXPECT_EQ(frame->GetDocument().GetPathName(), sample);

    // Save As proposes the same; confirmed, the design lies among the user's designs.
    proposals.clear();
    dialogAnswers = {documents + "OneChip.vmo"};
    choose({"File", "Save As..."});
    ASSERT_TRUE(waitUntil([this] { return frame->GetDocument().GetPathName() == documents + "OneChip.vmo"; }));
    EXPECT_EQ(proposals, std::vector<std::string>{"Save As: " + documents + "OneChip.vmo"});
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(documents + "OneChip.vmo")));
    EXPECT_EQ(GetLastFolder(), documents);
    EXPECT_TRUE(answers->settle()) << answers->next();
    EXPECT_EQ(answers->unexpected, std::vector<std::string>{});
    EXPECT_EQ(listing(QString::fromStdString(share)), installed);
}

TEST_F(InstalledCopy, ASamplesConfigurationFileStartsAmongTheUsersDesignsAndNoDiagnosticsFolderIsMade)
{
    startWindow();
    openSample();
    QString startFolder;
    // The dialog is looked at, then the name typed into it.
    answers->expect<QFileDialog>("Write Configuration Data", [&](QFileDialog* d) {
        startFolder = d->directory().absolutePath() + "/";
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        typeInto(edit, QStringLiteral("OneChip.qcf"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    choose({"Configure", "Write configuration data to hex file (.qcf)..."});
    EXPECT_TRUE(answers->settle()) << answers->next();
    EXPECT_EQ(answers->unexpected, std::vector<std::string>{});
    EXPECT_EQ(startFolder.toStdString(), documents);
    EXPECT_TRUE(waitUntil([this] { return QFileInfo::exists(QString::fromStdString(documents + "OneChip.qcf")); }));

    // The router of a design of the installed data has no diagnostics folder: nothing is made.
    Router router;
    EXPECT_EQ(router.GetDiagnosticsFolder(), "");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(share + "Circuits/RouterDiagnostics")));
    EXPECT_EQ(listing(QString::fromStdString(share)), installed);
}

TEST_F(InstalledCopy, TheOpenDialogNamesTheSamplesFolderInItsSideBar)
{
    DocumentManager::SetFileDialog(nullptr); // the platform's dialog
    startWindow();
    QList<QUrl> places;
    QString startFolder;
    answers->expect<QFileDialog>("Open", [&](QFileDialog* d) {
        places = d->sidebarUrls();
        startFolder = d->directory().absolutePath() + "/";
        QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
    });
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(answers->settle()) << answers->next();
    EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QString::fromStdString(share + "Circuits/"))) ||
                places.contains(QUrl::fromLocalFile(QString::fromStdString(share + "Circuits"))))
        << QUrl::toStringList(places).join(' ').toStdString();
    EXPECT_EQ(startFolder.toStdString(), documents);
}
