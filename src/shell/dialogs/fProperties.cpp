/*
 * Builds a form of label rows for one path or a list of paths, and has a detached thread add up
 * the size of a folder or a list. The constructor picks FillOne or FillMany, which create the rows
 * through AddRow and call StartCounting last, once the rows it updates exist. The worker puts
 * running totals into a TCount under its lock, and a timer in the dialog calls ShowCount to copy
 * them into the labels. Rows are found by their English names, so translated captions do not
 * affect lookups.
 */
#include "shell/dialogs/fProperties.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/DesktopApps.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"

namespace {

// Joins seconds and nanoseconds into whole milliseconds, so 5 s and 250000000 ns give 5250. The
// result is shown in local time without the fraction.
QString timeText(const struct timespec& time)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
    return QLocale().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString userName(uid_t uid)
{
    struct passwd entry { };
    struct passwd* found = nullptr;
    char buffer[4096];
    // An unknown id is reported as success with a null pointer, so both results are tested. An
    // unknown user, or an entry too large for the buffer, falls back to the number, such as
    // "1000".
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    struct group entry { };
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// The absolute folder that holds path. With a trailing "/" QFileInfo would take the whole path as
// the folder, which is why FillOne strips it first.
QString folderOf(const QString& path)
{
    const QFileInfo info(path);
    return QDir::toNativeSeparators(info.absolutePath());
}

} // namespace

TfProperties::TfProperties(const QStringList& paths, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fProperties"));
    // Closing deletes the object, so a dialog must be created with new and not be used by its
    // caller after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    FForm = new QFormLayout;
    FForm->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(FForm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(TranslateText(QStringLiteral("&Close")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    // Made before the rows are filled, because FillOne and FillMany can reach StartCounting, which
    // starts this timer. It stays idle when nothing is counted.
    tmCount = new QTimer(this);
    tmCount->setInterval(100);
    connect(tmCount, &QTimer::timeout, this, [this] { ShowCount(); });

    // An empty list is treated as many, so paths.first() is reached only with exactly one path.
    FMany = paths.size() != 1;
    if (FMany)
        FillMany(paths);
    else
        FillOne(paths.first());
    setMinimumWidth(380);
}

// What the dialog and its counting worker share; the worker keeps it alive
// for as long as it runs.
struct TfProperties::TCount {
    // Set by the dialog's destructor and watched through CountSizes; atomic because both threads
    // use it without taking Lock.
    std::atomic<bool> Stop {false};
    std::atomic<bool> Done {false};
    // Guards Totals, whose several fields could otherwise be copied while half updated.
    std::mutex Lock;
    TSizeTotals Totals;
};

// FCount is null when no count was started. Dropping this reference leaves TCount alive, because
// the worker's lambda holds its own.
TfProperties::~TfProperties()
{
    if (FCount)
        FCount->Stop = true;
}

QString TfProperties::Value(const QString& row) const
{
    const QLabel* label = FRows.value(row);
    return label ? label->text() : QString();
}

bool TfProperties::Counting() const
{
    return FCount && !FCount->Done;
}

// Below 1024 only the exact number is shown, as in "512 bytes". From there on a rounded size in
// steps of 1024 comes first: 1536 gives "1.5 KB (1,536 bytes)" in an English locale.
QString TfProperties::SizeText(std::uint64_t bytes)
{
    const QLocale locale;
    const QString exact = locale.toString(static_cast<qulonglong>(bytes));
    if (bytes < 1024)
        return TranslateText(QStringLiteral("%1 bytes")).arg(exact);
    return TranslateText(QStringLiteral("%1 (%2 bytes)"))
        .arg(locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat), exact);
}

QString TfProperties::PermissionText(unsigned mode, bool isDir)
{
    QString text = isDir ? QStringLiteral("d") : QStringLiteral("-");
    const char* letters = "rwxrwxrwx";
    // The mask starts at the owner's read bit and moves right in step with the letters, so 0640
    // gives "rw-r-----".
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400u >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    // Masking drops the file type bits but keeps the set-id and sticky bits, which the letters do
    // not show. Three digits are the minimum width: 0044 gives "044" and 04755 gives "4755".
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

void TfProperties::AddRow(const QString& row, const QString& value)
{
    auto* label = new QLabel(value, this);
    // The object name comes from the English name without its spaces, so "Link to" becomes
    // "lbLinkto". The copy is needed because remove() changes the string it is called on.
    label->setObjectName(QStringLiteral("lb") + QString(row).remove(QLatin1Char(' ')));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    FForm->addRow(TranslateText(row) + QLatin1Char(':'), label);
    FRows.insert(row, label);
}

// A row that was not added is silently skipped, as value() returns null for an unknown key.
void TfProperties::SetRow(const QString& row, const QString& value)
{
    if (QLabel* label = FRows.value(row))
        label->setText(value);
}

void TfProperties::FillOne(const QString& given)
{
    // A folder comes with a trailing "/": its name is the last part before it.
    QString path = given;
    // The size test keeps the root folder "/" from being reduced to an empty path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    setWindowTitle(TranslateText(QStringLiteral("Properties of %1")).arg(DisplayFileName(info.fileName())));
    struct stat st { };
    // lstat describes a link itself and not its target. A link to a folder is therefore not isDir:
    // it shows its own size and is not counted.
    const bool known = ::lstat(EncodeFileName(path).constData(), &st) == 0;
    const bool isDir = known && S_ISDIR(st.st_mode);
    AddRow(QStringLiteral("Name"), DisplayFileName(info.fileName().isEmpty() ? path : info.fileName()));
    const QString type = ContentTypeOfFile(path);
    const QString description = ContentTypeDescription(type);
    AddRow(QStringLiteral("Type"), description.isEmpty() ? type : QStringLiteral("%1 (%2)").arg(description, type));
    AddRow(QStringLiteral("Location"), DisplayFileName(folderOf(path)));
    // Without a stat result there are no times, permissions or owner to show, so the form ends
    // here and no count starts.
    if (!known) {
        AddRow(QStringLiteral("Size"), TranslateText(QStringLiteral("The file no longer exists.")));
        return;
    }
    if (isDir) {
        AddRow(QStringLiteral("Size"), TranslateText(QStringLiteral("Counting...")));
        AddRow(QStringLiteral("Contains"), QString());
    } else {
        AddRow(QStringLiteral("Size"), SizeText(static_cast<std::uint64_t>(st.st_size)));
    }
    if (S_ISLNK(st.st_mode))
        AddRow(QStringLiteral("Link to"), DisplayFileName(info.symLinkTarget()));
    if (!isDir) {
        // Read through a descriptor of a regular file: a pipe would block.
        QFile file;
        // Declared after file so that it is destroyed first and never outlives the device it reads
        // from.
        QImageReader reader;
        if (OpenRegularFile(path, file))
            reader.setDevice(&file);
        // Without a device, or with content that is no readable picture, the size stays invalid
        // and both picture rows are left out.
        const QSize size = reader.device() && reader.canRead() ? reader.size() : QSize();
        if (size.isValid()) {
            AddRow(QStringLiteral("Dimensions"),
                TranslateText(QStringLiteral("%1 x %2 pixels")).arg(size.width()).arg(size.height()));
            AddRow(QStringLiteral("Format"), QString::fromLatin1(reader.format()).toUpper());
        }
    }
    AddRow(QStringLiteral("Modified"), timeText(st.st_mtim));
    AddRow(QStringLiteral("Accessed"), timeText(st.st_atim));
    AddRow(QStringLiteral("Changed"), timeText(st.st_ctim));
    AddRow(QStringLiteral("Permissions"), PermissionText(st.st_mode, isDir));
    AddRow(QStringLiteral("Owner"), userName(st.st_uid));
    AddRow(QStringLiteral("Group"), groupName(st.st_gid));
    if (isDir)
        StartCounting(QStringList {path});
}

void TfProperties::FillMany(const QStringList& paths)
{
    setWindowTitle(TranslateText(QStringLiteral("Properties of %1 files")).arg(paths.size()));
    AddRow(QStringLiteral("Files"), QLocale().toString(paths.size()));
    QString location;
    bool oneFolder = true;
    // Types by name only: opening thousands of files here would hold up the
    // dialog; one guess per extension is enough.
    std::map<QString, QString> typeOfSuffix;
    std::map<QString, int> countOfType;
    for (const QString& path : paths) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // Cuts at the last slash but keeps it for the root folder: "/home/a.txt" gives "/home",
        // "/a.txt" gives "/", and a bare name gives an empty folder.
        const QString folder = path.left(slash > 0 ? slash : slash + 1);
        if (location.isEmpty())
            location = folder;
        else if (folder != location)
            oneFolder = false;
        const QString name = path.mid(slash + 1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The suffix keeps its dot and is lower-cased, so ".JPG" and ".jpg" share one guess. Names
        // without a dot share the empty suffix.
        const QString suffix = dot < 0 ? QString() : name.mid(dot).toLower();
        auto found = typeOfSuffix.find(suffix);
        if (found == typeOfSuffix.end()) {
            const QString type = ContentTypeOfName(name);
            const QString description = ContentTypeDescription(type);
            found = typeOfSuffix.emplace(suffix, description.isEmpty() ? type : description).first;
        }
        // Counted by the shown text, so different suffixes with the same description add up in one
        // entry. The map also keeps the types sorted for the row below.
        ++countOfType[found->second];
    }
    AddRow(QStringLiteral("Location"),
        oneFolder ? DisplayFileName(QDir::toNativeSeparators(location))
                  : TranslateText(QStringLiteral("Several folders")));
    AddRow(QStringLiteral("Size"), TranslateText(QStringLiteral("Counting...")));
    QStringList types;
    for (const auto& [type, count] : countOfType)
        types.append(QStringLiteral("%1 (%2)").arg(type).arg(count));
    AddRow(QStringLiteral("Types"), types.join(QStringLiteral(", ")));
    if (!paths.isEmpty())
        StartCounting(paths);
}

void TfProperties::StartCounting(const QStringList& paths)
{
    auto count = std::make_shared<TCount>();
    try {
        // The lambda captures count and paths by value and never the dialog, since the detached
        // thread may outlive it.
        std::thread([count, paths] {
            TSizeTotals totals;
            CountSizes(paths, totals, count->Stop, [count](const TSizeTotals& now) {
                // Progress calls run on the worker, so they only store a copy and leave the labels
                // to ShowCount on the dialog's thread.
                const std::lock_guard<std::mutex> lock(count->Lock);
                count->Totals = now;
            });
            {
                const std::lock_guard<std::mutex> lock(count->Lock);
                count->Totals = totals;
            }
            count->Done = true;
        }).detach();
    } catch (...) {
        // No thread to be had: the size stays uncounted.
        return;
    }
    // Set only once the thread exists. If creating it fails, Counting() stays false and the timer
    // never starts.
    FCount = count;
    tmCount->start();
}

void TfProperties::ShowCount()
{
    if (!FCount)
        return;
    TSizeTotals totals;
    {
        // The lock is held just for the copy, so formatting and label updates do not hold up the
        // worker.
        const std::lock_guard<std::mutex> lock(FCount->Lock);
        totals = FCount->Totals;
    }
    const bool done = FCount->Done;
    QString size = SizeText(totals.Bytes);
    if (!done)
        size += QLatin1Char(' ') + TranslateText(QStringLiteral("Counting..."));
    SetRow(QStringLiteral("Size"), size);
    // Only a single folder has the "Contains" row. For many paths the "Files" row is rewritten
    // only when something could not be read.
    if (!FMany)
        SetRow(QStringLiteral("Contains"),
            TranslateText(QStringLiteral("%1 files, %2 folders"))
                .arg(QLocale().toString(static_cast<qulonglong>(totals.Files)),
                    QLocale().toString(static_cast<qulonglong>(totals.Folders))));
    else if (totals.Unreadable > 0)
        SetRow(QStringLiteral("Files"),
            TranslateText(QStringLiteral("%1 (%2 could not be read)"))
                .arg(QLocale().toString(static_cast<qulonglong>(totals.Files)))
                .arg(totals.Unreadable));
    if (done)
        tmCount->stop();
}
