// mirel-tool transform FILE... --rotate 90|180|270 | --flip h|v | --auto
// [--trim]: turns or mirrors JPEG files losslessly where they lie, as the
// picture is shown (after its EXIF orientation). --auto makes each file
// upright by its EXIF orientation and its rotation marker file. A picture
// whose edge blocks would have to be dropped is left alone unless --trim.
#include <cstdio>

#include <QStringList>

#include "imaging/LosslessTurn.h"
#include "tool/ToolCommand.h"

namespace {

// Shared by usage() and the registration at the end, so this command's own help and the command
// list printed by main show the same text.
constexpr const char* Synopsis = "transform FILE... --rotate 90|180|270 | --flip h|v | --auto [--trim]";

// Its status 2 tells a wrong command line apart from status 1, which means that a file was not
// turned.
int usage(const char* problem, const QString& detail = QString())
{
    // The temporary byte array behind constData lives until the whole fprintf call is over, so the
    // pointer stays valid while it is printed.
    if (problem)
        std::fprintf(stderr, "mirel-tool transform: %s%s\n", problem,
                     detail.isEmpty() ? "" : (QStringLiteral(": ") + detail).toUtf8().constData());
    std::fprintf(stderr, "Usage: mirel-tool %s\n", Synopsis);
    return 2;
}

int runTransform(const QStringList& args)
{
    TJpegTurn turn = TJpegTurn::None;
    // Counts options, not distinct turns: "--rotate 90 --rotate 90" gives 2 and is refused just as
    // "--auto --flip h" is.
    int turnsGiven = 0;
    bool automatic = false;
    bool trim = false;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--trim")) {
            trim = true;
        } else if (arg == QLatin1String("--auto")) {
            automatic = true;
            ++turnsGiven;
        } else if (arg == QLatin1String("--rotate") || arg == QLatin1String("--flip")) {
            // The value has to be there before the index moves on to it, so an option at the very
            // end is reported instead of read past the list.
            if (i + 1 >= args.size())
                return usage("missing value", arg);
            const QString value = args[++i];
            if (arg == QLatin1String("--rotate")) {
                // toInt gives 0 for text that is not a number, so the angle has no check of its
                // own here; whatever ForDegrees answers with None is refused.
                turn = TLosslessTurn::ForDegrees(value.toInt());
                if (turn == TJpegTurn::None)
                    return usage("the angle is not 90, 180 or 270", value);
            } else if (value == QLatin1String("h")) {
                turn = TJpegTurn::FlipH;
            } else if (value == QLatin1String("v")) {
                turn = TJpegTurn::FlipV;
            } else {
                return usage("the mirror is not h or v", value);
            }
            ++turnsGiven;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage("unknown option", arg);
        } else {
            // Only a leading "--" marks an option, so file names may stand before, between or
            // after options, and a name with a single dash is taken as a file.
            files << arg;
        }
    }
    if (turnsGiven != 1)
        return usage("give one of --rotate, --flip and --auto");
    if (files.isEmpty())
        return usage("no file given");

    // Once set to 1 it stays 1: a file that is not turned does not stop the loop, and a later
    // success does not hide it.
    int status = 0;
    for (const QString& path : files) {
        QString error;
        // With --auto, turn is still None and is not passed on.
        const TLosslessTurn::TResult result = automatic ? TLosslessTurn::TurnUpright(path, trim, &error)
                                                        : TLosslessTurn::TurnFile(path, turn, trim, &error);
        QString text;
        switch (result) {
        case TLosslessTurn::TResult::Turned:
            text = QStringLiteral("turned");
            break;
        case TLosslessTurn::TResult::Unchanged:
            text = QStringLiteral("upright already");
            break;
        case TLosslessTurn::TResult::PartialEdge:
            text = QStringLiteral("not turned: ") + error + QStringLiteral(" (--trim drops the partial edge blocks)");
            status = 1;
            break;
        case TLosslessTurn::TResult::Failed:
            text = QStringLiteral("not turned: ") + error;
            status = 1;
            break;
        }
        std::printf("%s: %s\n", path.toUtf8().constData(), text.toUtf8().constData());
    }
    std::fflush(stdout);
    return status;
}

} // namespace

// Registered with NeedsGui false, so main creates only a QCoreApplication; code reached from
// runTransform must not need fonts or other parts of the GUI application.
MIREL_TOOL_FILE_COMMAND(transform, "transform", Synopsis, runTransform);
