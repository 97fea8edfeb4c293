// The private folder below the temporary folder where archive members are
// extracted. Any thread.
#pragma once

#include <QString>

// Returns "<temp>/~Mirel/" (with trailing "/"), created with mode 0700. When
// that name exists as a link, as a non-folder, or belongs to another user, a
// new private folder "<temp>/~Mirel-XXXXXX/" is made instead, so that nobody
// else can plant or read what is extracted. Empty when nothing could be made.
QString PrepareExtractionFolder(const QString& tempRoot);
