# A build that can download an update must be able to verify it: an update
# service address needs the release-signing key, and the key must be an Ed25519
# public key, 32 bytes written as 44 characters of Base64. Without this, such a
# build would download a whole release before finding it cannot check it.
# Included by the top-level CMakeLists.txt; the test update_settings runs it
# alone: cmake -DTAVRINE_UPDATE_URL=... -DTAVRINE_RELEASE_KEY=... -P <this file>
if(NOT "${TAVRINE_UPDATE_URL}" STREQUAL "" AND "${TAVRINE_RELEASE_KEY}" STREQUAL "")
  message(FATAL_ERROR "TAVRINE_UPDATE_URL is set but TAVRINE_RELEASE_KEY is empty: "
                      "a build with an update service needs the key that verifies its downloads")
endif()
if(NOT "${TAVRINE_RELEASE_KEY}" STREQUAL "")
  string(LENGTH "${TAVRINE_RELEASE_KEY}" release_key_length)
  # 32 bytes leave 4 bits of the 43rd character unused; Base64 readers insist they are zero.
  if(NOT release_key_length EQUAL 44 OR NOT "${TAVRINE_RELEASE_KEY}" MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "TAVRINE_RELEASE_KEY must be an Ed25519 public key in Base64 "
                        "(44 characters for 32 bytes), got \"${TAVRINE_RELEASE_KEY}\"")
  endif()
endif()
