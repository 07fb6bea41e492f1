#!/bin/sh
# Renders a POV-Ray scene written by Ormex into a PNG picture beside it.
#
#   POVrender.sh -W width -H height scene.pov [-s] [-a]
#
#   -W, -H   picture size in pixels
#   -s       stereo pair: renders scene_left.png and scene_right.png, turning the
#            camera by the stereo angle written in the scene
#   -a       antialiasing
#
# The ray tracer is taken from $POVRAY, else /usr/local/bin/povray, else the povray
# found in the PATH. It always runs without a display window (-D). Messages of the ray
# tracer go to scene.log beside the scene.

width=640
height=480
scene=""
stereo=0
antialias=0

while [ $# -gt 0 ]; do
    case "$1" in
        -W) width="$2"; shift 2 ;;
        -W*) width="${1#-W}"; shift ;;
        -H) height="$2"; shift 2 ;;
        -H*) height="${1#-H}"; shift ;;
        -s) stereo=1; shift ;;
        -a) antialias=1; shift ;;
        *) scene="$1"; shift ;;
    esac
done

if [ -z "$scene" ] || [ ! -f "$scene" ]; then
    echo "POVrender.sh: no scene file given or file not found: $scene" >&2
    exit 1
fi
case "$width$height" in
    *[!0-9]*|"") echo "POVrender.sh: bad picture size $width x $height" >&2; exit 1 ;;
esac

povray="${POVRAY:-/usr/local/bin/povray}"
if [ ! -x "$povray" ]; then
    povray="$(command -v povray)"
fi
if [ -z "$povray" ]; then
    echo "POVrender.sh: POV-Ray is not installed" >&2
    exit 1
fi

base="${scene%.pov}"
dir="$(dirname -- "$scene")"
log="$base.log"
opts="+W$width +H$height +FN -D -V"
if [ "$antialias" -eq 1 ]; then
    opts="$opts +A0.3 +R3"
fi

render() {
    # $1 scene file, $2 output picture; the scene's include file sits in its folder
    "$povray" +L"$dir" +I"$1" +O"$2" $opts >>"$log" 2>&1
}

: >"$log"
if [ "$stereo" -eq 1 ]; then
    # The scene holds the two camera turns of a stereo pair as commented lines;
    # make one copy per eye with its line switched on and the other one off.
    left="${base}_leftcam.pov"
    right="${base}_rightcam.pov"
    sed -e 's|^// *\( rotate.*left Eye stereo view\)|\1|' \
        -e 's|^\( rotate.*right Eye stereo view\)|//\1|' "$scene" >"$left"
    sed -e 's|^// *\( rotate.*right Eye stereo view\)|\1|' \
        -e 's|^\( rotate.*left Eye stereo view\)|//\1|' "$scene" >"$right"
    render "$left" "${base}_left.png"
    status=$?
    render "$right" "${base}_right.png" || status=$?
    rm -f -- "$left" "$right"
    exit $status
fi

render "$scene" "$base.png"
