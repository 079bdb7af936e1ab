# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once the files are staged and stripped: the compiler's
# .comment sections go too, as Debian's own packages have them removed.
file(GLOB_RECURSE kelvo_binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/kelvo/*.so")
foreach(binary IN LISTS kelvo_binaries)
    execute_process(COMMAND objcopy --remove-section=.comment "${binary}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "objcopy could not remove the .comment section of ${binary}")
    endif()
endforeach()
