# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Runs the desktop contract over a backend that reports done and shows
# nothing (KELVO_CONTRACT_BROKEN=1): the run must fail, and fail exactly the
# cases that look at what the desktop shows.
#   cmake "-DCOMMAND=<wrapper;contract>" -P checkthecontract.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the contract passed a backend that shows nothing:\n${out}")
endif()
string(REGEX MATCHALL "FAIL!  : DesktopContractTest::[A-Za-z]+\\([^)]*\\)" found "${out}")
set(expected
    "FAIL!  : DesktopContractTest::showsTheBitmapOneToOne(broken at 300,200)"
    "FAIL!  : DesktopContractTest::showsTheBitmapOneToOne(broken centred)"
    "FAIL!  : DesktopContractTest::secondApplyReplacesTheFirst(broken)"
    "FAIL!  : DesktopContractTest::failsWhenTheDesktopIsGone(broken)")
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "the contract failed:\n${found}\nwhere it should fail every case that looks:\n${out}\n${err}")
endif()
message("the contract fails the backend that shows nothing in every case that looks")
