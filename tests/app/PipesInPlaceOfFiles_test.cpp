// A pipe in place of the settings file: opening it for reading would wait for
// a writer that never comes, and the window would never start. It reads as a
// settings file that is not there.
#include <sys/stat.h>

#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "common/TestSupport.h"

TEST(PipesInPlaceOfFiles, SettingsFileReadsAsMissing)
{
    auto dir = std::make_shared<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("mirel.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto settings = std::make_shared<TSettings>();
    ASSERT_TRUE(FinishesWithin(10000, [dir, path, settings] {
        const TIniFile ini(path);
        settings->LoadFrom(ini);
    })) << "reading the settings waited on the pipe";
    TSettings missing;
    missing.LoadFrom(TIniFile(dir->filePath(QStringLiteral("missing.ini"))));
    EXPECT_EQ(settings->InitPath, missing.InitPath);
    EXPECT_EQ(settings->Width, missing.Width);
    EXPECT_EQ(settings->UseThumbnailCache, missing.UseThumbnailCache);
}
