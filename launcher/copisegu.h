// The weekday backup: the main window's close check.
#pragma once

// Copies the database's table files into the folder of today's weekday,
// showing the backup window; always allows the close.
bool COPISEGU();
