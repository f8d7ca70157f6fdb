// The companies listing of the list screen's "&Generar reporte".
#pragma once

void MREPEMPR();
