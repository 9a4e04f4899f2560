# The layers. Every library sees the headers of the libraries it links and no others: its include
# root is a folder of links to the source folders it holds (build/include/<library>/), so an include
# that reaches a layer the library does not link fails to build.
function(vemo_include_root target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(dir ${ARGN})
        get_filename_component(parent ${root}/${dir} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT IS_SYMLINK ${root}/${dir})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
        endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# One subsystem folder: its sources (globbed, so every folder owns its list) as the object library
# <name>_obj, whose objects make the static library vemo_<name>, or the one named by UNIT when several
# folders call each other both ways and so form one library. DEPENDS names the libraries below that
# it may use, QT the Qt modules it uses; EXCLUDE the subfolders built as targets of their own.
function(vemo_subsystem name)
    cmake_parse_arguments(arg "" "UNIT" "DEPENDS;QT;EXCLUDE" ${ARGN})
    set(lib vemo_${name})
    if(arg_UNIT)
        set(lib ${arg_UNIT})
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(ex ${arg_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
    endforeach()
    if(NOT srcs)
        return()
    endif()
    if(NOT TARGET ${lib})
        add_library(${lib} STATIC)
        # It only gathers the objects of its folders, which moc has seen already.
        set_target_properties(${lib} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF)
        target_compile_definitions(${lib} PUBLIC VEMO_PROGRAM_VERSION="${PROJECT_VERSION}")
    endif()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    vemo_include_root(${lib} ${folder})
    list(TRANSFORM arg_QT PREPEND Qt6::)
    target_link_libraries(${lib} PUBLIC ${arg_DEPENDS} ${arg_QT})

    add_library(${name}_obj OBJECT ${srcs})
    # The unit's include root, what it links and the program version, without linking the library
    # that holds these objects.
    target_include_directories(${name}_obj PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${name}_obj PUBLIC ${arg_DEPENDS} ${arg_QT})
    target_compile_definitions(${name}_obj PUBLIC VEMO_PROGRAM_VERSION="${PROJECT_VERSION}")
    target_sources(${lib} PRIVATE $<TARGET_OBJECTS:${name}_obj>)
endfunction()

# A GoogleTest program of one subsystem: every *.cpp in the folder, the shared main, CTest discovery.
# The arguments are the libraries it tests; it sees their headers and the test helpers only.
function(vemo_test name)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest Qt6::Widgets Qt6::Test)
    vemo_include_root(${name} tests)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_definitions(${name} PRIVATE VEMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                               VEMO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
