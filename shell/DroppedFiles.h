#pragma once

#include <QStringList>

#include <memory>

class QMimeData;

// The local files of a dropped or pasted data object, in drop order; null
// when there is no data object or it holds no local file.
std::unique_ptr<QStringList> GetHDropFiles(const QMimeData* drop);
