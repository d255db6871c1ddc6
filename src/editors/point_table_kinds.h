#pragma once

#include "editors/point_table_editor.h"

namespace kv7m {

// The extended graduation tables (tables 11..18, hundredths of a percent) and the graduation
// tables (tables 1..8, level and volume), each as the shared point-table editor needs it.
PointTableKind extendedTableKind();
PointTableKind graduationTableKind();

namespace point_table_text {
inline const QString ExtendedBadLine = QStringLiteral("Строка %1 файла %2 не содержит двух чисел");
inline const QString GraduationBadLine =
    QStringLiteral("Строка %1 файла %2 не содержит целого значения уровня и значения объема");
}  // namespace point_table_text

}  // namespace kv7m
