// The companies listing of the list screen's "&Generar reporte".
#pragma once

// Opens the destination dialog for "REPOEMPR" and, when a destination was
// chosen, defines the report "LISTA DE EMPRESAS" and produces it.
void MREPEMPR();
// The listing's body routine: the rows of every company through the row functions.
void BODYEMPR();
