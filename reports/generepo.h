// The report driver: a listing's report definition (program-wide REPO_*
// variables) sent through the report engine to the destination that the
// destination dialog stored in the report's settings files.
#pragma once

// Builds and runs the report: dot-matrix printer (1), Windows printer or
// preview (2), text file (4), text file with one font (5); any other
// destination prints nothing.
void GENEREPO();

// The body routine's FIN has completed the output of a text destination:
// the driver hands the text file on (its batch file) once the report has
// ended and the file is closed.
namespace reports {
void prepareHandOff();
}
