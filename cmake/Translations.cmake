# What lupdate reads for the one string table (app/translations/airh_ja.ts), and how: for the
# build's airh_translations_lupdate target and for the test that every text has its translation.
set(AIRH_LUPDATE_OPTIONS -no-obsolete -locations none)

# The sources of every program's texts: the application, the pieces its windows share, the
# handset's folder, and airh.
function(airh_translated_sources out_var source_dir)
  # A new source file is seen without a fresh configure; cmake -P scripts glob on every run anyway.
  set(configure_depends CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(configure_depends)
  endif()
  file(GLOB sources ${configure_depends}
    ${source_dir}/app/*.cpp ${source_dir}/app/*.h ${source_dir}/app/*.ui
    ${source_dir}/common/*.cpp ${source_dir}/common/*.h
    ${source_dir}/folder/*.cpp ${source_dir}/folder/*.h
    ${source_dir}/cli/*.cpp ${source_dir}/cli/*.h)
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
