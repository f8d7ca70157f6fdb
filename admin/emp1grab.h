// Saving the company form ("&Guardar").
#pragma once

void EMP1GRAB();
