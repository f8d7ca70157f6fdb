# The demonstration company's certificate (self-signed, DER) and its private
# key (PKCS#8, DER, encrypted with the password in the environment variable
# TARVELON_DEMO_KEY_PASSWORD), both named by the company's tax identifier.
# cmake -DRFC=<id> -DOUT=<folder> -P democert.cmake
if(NOT DEFINED ENV{TARVELON_DEMO_KEY_PASSWORD} OR "$ENV{TARVELON_DEMO_KEY_PASSWORD}" STREQUAL "")
  message(FATAL_ERROR "democert: TARVELON_DEMO_KEY_PASSWORD is not set")
endif()
find_program(OPENSSL openssl REQUIRED)
file(MAKE_DIRECTORY "${OUT}")
set(pem "${OUT}/${RFC}.pem.tmp")
execute_process(
  COMMAND "${OPENSSL}" req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
          -subj "/CN=EMPRESA DEMO/O=EMPRESA DEMO/x500UniqueIdentifier=${RFC}/serialNumber=${RFC}"
          -keyout "${pem}" -outform DER -out "${OUT}/${RFC}.cer"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${pem}")
  message(FATAL_ERROR "democert: openssl req failed: ${err}")
endif()
execute_process(
  COMMAND "${OPENSSL}" pkcs8 -topk8 -inform PEM -in "${pem}" -outform DER -v2 aes-256-cbc
          -passout env:TARVELON_DEMO_KEY_PASSWORD -out "${OUT}/${RFC}.key"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(REMOVE "${pem}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "democert: openssl pkcs8 failed: ${err}")
endif()
