/* What libsodium's utils.c needs from the parts of libsodium that the Windows program leaves out:
   its random source (the system's, BCryptGenRandom) and its handler of misuse, which ends the
   process as libsodium's own does. */
#include <windows.h>
/* After windows.h. */
#include <bcrypt.h>
#include <stdlib.h>

void randombytes_buf(void* const buffer, const size_t size) {
  if (size > 0xFFFFFFFFu ||
      BCryptGenRandom(NULL, (PUCHAR)buffer, (ULONG)size, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    abort();
  }
}

void sodium_misuse(void) { abort(); }
