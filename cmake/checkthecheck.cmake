# SPDX-FileCopyrightText: 2026 Kelvo developers
# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Runs the layer check on a tree with known faults: it must fail and name
# exactly those faults.
#   cmake -DCHECK=<checklayers.cmake> -DFIXTURE=<tree> -DWIDGETS_DIR=<dir> -P checkthecheck.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DWIDGETS_DIR=${WIDGETS_DIR} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with faults:\n${err}")
endif()
string(REGEX MATCHALL "[^\n]+ includes [^\n]+" found "${err}")
file(STRINGS "${FIXTURE}/expected.txt" expected)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" found "${found}")
    string(REPLACE ";" "\n" expected "${expected}")
    message(FATAL_ERROR "the check found:\n${found}\nexpected:\n${expected}")
endif()
message("the check names every fault of the tree")
