# Writes the pose table as a C++ string: cmake -DIN=poses.txt -DOUT=poses_text.cpp -P embed.cmake
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from hand/poses.txt at build time.\nnamespace hand {\nconst char* builtinPoseText() {\n    return R\"POSES(${text})POSES\";\n}\n}  // namespace hand\n")
