// The binding to the electronic-invoicing library the suite signs with.
#pragma once

// The company form's check that the certificate, the key and the key's
// password belong together.
void EMP1_VERIFICAR_CSDKEYPWD();
