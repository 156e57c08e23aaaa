// The error numbers of the Windows files of src/platform: the platform headers report errno
// values, whatever system they run on.
#ifndef BRACKWEN_PLATFORM_ERRORS_WIN32_H_
#define BRACKWEN_PLATFORM_ERRORS_WIN32_H_

namespace brackwen {

// The errno value closest to the Windows error code `error` (a DWORD); EIO for one without.
int ErrnoOf(unsigned long error);

// ErrnoOf(GetLastError()).
int LastErrno();

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_ERRORS_WIN32_H_
