// Journeys that start the built program itself, as a person does from a
// terminal or a file manager: asking for its version or help where there
// is no display, opening a picture whose name is not UTF-8, given on the
// command line, dropped onto the window or kept in the settings file, and
// starting with a settings file far too large to be one.
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrl>

#include "app/StatusBar.h"
#include "browse/VornThumbView.h"
#include "journeys/JourneyTest.h"
#include "shell/FileNames.h"

namespace {

class ProgramJourneys : public JourneyTest {
protected:
    // Runs the program with Arguments (bytes, as a shell passes them) and
    // the environment changed by Set and Unset; its exit status, or -1
    // when it had not ended after TimeoutMs.
    int Run(const QList<QByteArray>& arguments, const QStringList& set, const QStringList& unset, QByteArray* out,
            int timeoutMs = 30000)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : unset)
            environment.remove(name);
        for (const QString& pair : set)
            environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // Started by hand: QProcess would pass the arguments through text,
        // which cannot carry a name that is not UTF-8.
        std::vector<QByteArray> argStore {QByteArray(MIREL_PROGRAM_PATH)};
        for (const QByteArray& a : arguments)
            argStore.push_back(a);
        std::vector<QByteArray> envStore;
        for (const QString& entry : environment.toStringList())
            envStore.push_back(entry.toLocal8Bit());
        std::vector<char*> argv, envp;
        for (QByteArray& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        bool ended = false;
        while (!ended && timer.elapsed() < timeoutMs) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<qsizetype>(n));
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                QTest::qWait(20);
        }
            char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<qsizetype>(n));
        ::close(pipeFds[0]);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        if (out)
            *out = output;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<QByteArray> FRawNames;

    void TearDown() override
    {
        // Qt cannot remove what it cannot name; folders go after their files.
        for (const QByteArray& name : FRawNames)
            ::remove(name.constData());
        JourneyTest::TearDown();
    }

    // A picture of one colour under a name whose bytes are Name.
    bool WriteSolidPicture(const QByteArray& name, QRgb colour)
    {
        FRawNames.push_back(name);
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
        ::close(fd);
        return written;
    }
};

int CountNear(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) < 24 && std::abs(qGreen(p) - qGreen(colour)) < 24
                && std::abs(qBlue(p) - qBlue(colour)) < 24;
        }
    return n;
}

} // namespace

// --version and --help answer in a terminal without any display.
TEST_F(ProgramJourneys, VersionAndHelpNeedNoDisplay)
{
    const QStringList noDisplay = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                   QStringLiteral("QT_QPA_PLATFORM")};
    const struct {
        const char* Option;
        const char* Starts;
    } cases[] = {{"--version", "Mirel "}, {"--help", "Usage: mirel"}};
    for (const auto& c : cases) {
        QByteArray out;
        EXPECT_EQ(Run({c.Option}, {}, noDisplay, &out), 0) << c.Option;
        EXPECT_TRUE(out.startsWith(c.Starts)) << c.Option << ": " << out.toStdString();
    }
}

// A picture whose name is not UTF-8, given on the command line, opens: its
// folder is listed and the picture shows (a solid red one, seen on the
// window's picture).
TEST_F(ProgramJourneys, PictureNamedInLatin1OpensFromTheCommandLine)
{
    const QString folder = MakeFolder(QStringLiteral("bilder"), {QStringLiteral("other.jpg=camera/Canon_40D.jpg")});
    const QByteArray name = QFile::encodeName(folder) + "/bild_\xe4\xf6.jpg";
    ASSERT_TRUE(WriteSolidPicture(name, qRgb(230, 20, 20)));
    const QString shot = Path(QStringLiteral("shot.png"));
    const int status = Run({"--settings", QFile::encodeName(Ini), "--screenshot", QFile::encodeName(shot), name},
                           {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {}, nullptr);
    ASSERT_EQ(status, 0) << "the program did not end by itself (a message box waiting?)";
    const QImage window(shot);
    ASSERT_FALSE(window.isNull());
    EXPECT_GT(CountNear(window, qRgb(230, 20, 20)), 100 * 60) << "the red picture is not on the window";
}

// The same picture dropped from a file manager onto the window.
TEST_F(ProgramJourneys, PictureNamedInLatin1OpensWhenDropped)
{
    const QString folder = MakeFolder(QStringLiteral("bilder"), {QStringLiteral("other.jpg=camera/Canon_40D.jpg")});
    const QByteArray name = QFile::encodeName(folder) + "/bild_\xe4\xf6.jpg";
    ASSERT_TRUE(WriteSolidPicture(name, qRgb(230, 20, 20)));
    const QString elsewhere = MakeFolder(QStringLiteral("elsewhere"), {QStringLiteral("e.jpg=camera/Nikon_D70.jpg")});
    Start({elsewhere});
    // As a file manager puts it: the name's bytes, percent-encoded.
    const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
    User().DropUrls({url}, W().ThumbView->viewport(), QPoint(20, 20));
    User().Settle();
    EXPECT_EQ(TreePath(), folder + QLatin1Char('/'));
    EXPECT_EQ(Listed().size(), 2);
    EXPECT_EQ(EncodeFileName(W().FCurFilePath), name);
    EXPECT_EQ(ErrorText(), QString());
    EXPECT_FALSE(W().FDispBitmap.Empty());
}

// A folder named in Latin-1, kept in the settings file, opens at start, and
// closing writes its name back byte for byte.
TEST_F(ProgramJourneys, FolderNamedInLatin1InTheSettingsOpensAndIsKept)
{
    const QByteArray folder = QFile::encodeName(Root.path()) + "/lat\xe9n";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(WriteSolidPicture(folder + "/rot.jpg", qRgb(230, 20, 20)));
    FRawNames.push_back(folder);
    WriteIni("[Tree]\nInitPath=" + folder + "/\n");
    Start();
    EXPECT_EQ(EncodeFileName(TreePath()), folder + "/");
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("rot.jpg")});

    User().Press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !W().isVisible(); }, 5000)) << "Alt+F4 did not close the window";
    QFile ini(Ini);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.contains("\nInitPath=" + folder + "/\n")) << written.toStdString();
    EXPECT_FALSE(written.contains("\xef\xbf\xbd")) << "a byte was replaced";
}

// A settings file of more than 16 MB is not read: the window starts as on a
// first run, says so once, and closing leaves the file as it was.
TEST_F(ProgramJourneys, SettingsFileOver16MBIsLeftAsItIs)
{
    const QString kept = MakeFolder(QStringLiteral("kept"), {QStringLiteral("camera/Canon_40D.jpg")});
    const QString opened = MakeFolder(QStringLiteral("opened"), {QStringLiteral("camera/Nikon_D70.jpg")});
    QByteArray content = "[Tree]\nInitPath=" + QFile::encodeName(kept) + "/\n[Form]\nLeft=3\n[Junk]\n";
    while (content.size() <= 16 * 1024 * 1024)
        content += "Key=" + QByteArray(1000, 'v') + '\n';
    WriteIni(content);
    Start({opened});
    EXPECT_EQ(TreePath(), opened + QLatin1Char('/'));
    EXPECT_TRUE(W().StatusBar1->currentMessage().contains(QStringLiteral("16 MB")))
        << W().StatusBar1->currentMessage().toStdString();
    EXPECT_FALSE(W().StatusBar1->Panel(2)->isVisible()) << "a panel is drawn over the message";

    User().Press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !W().isVisible(); }, 5000)) << "Alt+F4 did not close the window";
    Close();
    QFile ini(Ini);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll() == content) << "the settings file was written over";
}
