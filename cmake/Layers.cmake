# Which folder may include which: the layers, lowest first. Read by the build and by
# the layering test (tests/layers), so a folder gets its line here before its first code.
#
# quillmere_layer(<name> [PATHS <folder or header>...] [QT] [USES <name>...])
#   PATHS  what belongs to the layer (default: the folder <name>); a sub-folder or a
#          header with a line of its own belongs to that line instead
#   QT     its files may include Qt
#   USES   the layers its files may include besides its own
macro(quillmere_layer name)
  cmake_parse_arguments(LAYER "QT" "" "PATHS;USES" ${ARGN})
  if(NOT LAYER_PATHS)
    set(LAYER_PATHS ${name})
  endif()
  list(APPEND QUILLMERE_LAYERS ${name})
  set(QUILLMERE_LAYER_PATHS_${name} ${LAYER_PATHS})
  set(QUILLMERE_LAYER_QT_${name} ${LAYER_QT})
  set(QUILLMERE_LAYER_USES_${name} ${LAYER_USES})
endmacro()

set(QUILLMERE_LAYERS)

# Our stand-ins for the platform facilities: no Qt.
quillmere_layer(platform)
quillmere_layer(socketio QT USES platform)
# The storage model's interface headers (and the plain types they use), which the
# foundation may include; nothing else of storage/ is below the foundation.
quillmere_layer(storageapi
  PATHS storage/StorageItem.h storage/StorageError.h storage/FolderOption.h
        storage/StorageCapability.h storage/StorageTypes.h)
quillmere_layer(lib QT USES platform socketio storageapi)
quillmere_layer(lib/view QT USES platform socketio storageapi lib)
# The S3 client framework: a shared library without Qt or the foundation.
quillmere_layer(Bucketry USES platform)
quillmere_layer(storage QT
  USES platform socketio storageapi lib lib/view Bucketry)
quillmere_layer(s3storage QT
  USES platform socketio storageapi lib lib/view Bucketry storage)
quillmere_layer(vellumcrate QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage)
quillmere_layer(account QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate)
quillmere_layer(storagewindow QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account)
quillmere_layer(accountwindow QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account storagewindow)
quillmere_layer(preferences QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account storagewindow accountwindow)
quillmere_layer(application QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account storagewindow accountwindow preferences)
# The two helper programs share nothing with the application at run time; the launch
# helper builds in the installer's log.
quillmere_layer(installer QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account storagewindow accountwindow preferences application)
quillmere_layer(launchhelper QT
  USES platform socketio storageapi lib lib/view Bucketry storage s3storage vellumcrate
       account storagewindow accountwindow preferences application installer)
