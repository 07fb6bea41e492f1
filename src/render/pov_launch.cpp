// Running POV-Ray on an exported scene. The run happens in a folder of its own inside the
// run's temporary folder: the scene is linked there as "scene.pov", so the ray tracer gets
// no user text on its command line and writes "scene.png" and its messages beside it.
#include "render/pov_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "platform/platform.h"
#include "platform/png_image.h"
#include "render/pov_out.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool Executable(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string &name) {
    if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (Executable(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

// The last lines of a text file (at most `count`), for a message about a failed run.
std::string LastLines(const std::string &path, int count) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        if (text.size() > 65536) text.erase(0, text.size() - 65536);
    }
    std::fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty()) return text; // a log not written yet
    size_t pos = text.size();
    for (int i = 0; i < count && pos != std::string::npos && pos > 0; ++i)
        pos = text.rfind('\n', pos - 1);
    return pos == std::string::npos ? text : text.substr(pos + 1);
}

// The share done from the ray tracer's last "Rendered N of M pixels" note.
bool RenderedPixels(const std::string &log, f64 *done, f64 *total) {
    const std::string tail = LastLines(log, 3);
    const size_t at = tail.rfind("Rendered ");
    if (at == std::string::npos) return false;
    long long d = 0, t = 0;
    if (std::sscanf(tail.c_str() + at, "Rendered %lld of %lld", &d, &t) != 2 || t <= 0)
        return false;
    *done = static_cast<f64>(d);
    *total = static_cast<f64>(t);
    return true;
}

} // namespace

std::string PovRayProgram() {
    return OnPath(gPovRayProgram[0] ? gPovRayProgram : "povray");
}

bool NoPovRayInstalled() {
    if (!PovRayProgram().empty()) return false;
    ShowMessage("Please install the command line version of PovRay first. Read "
                "'HowToInstallPovRay' for instructions on how to proceed",
                0);
    return true;
}

std::vector<std::string> PovRayArguments(const std::string &program, i32 width, i32 height,
                                         bool antialias) {
    return {program,
            "+Iscene.pov",
            "+Oscene.png",
            "+FN",
            "+W" + std::to_string(width),
            "+H" + std::to_string(height),
            "-D",
            "-P",
            antialias ? "+A0.3" : "-A"};
}

PovRenderResult RenderPovScene(const std::string &scenePath, i32 width, i32 height,
                               bool antialias) {
    PovRenderResult result;
    const std::string program = PovRayProgram();
    if (program.empty() || width <= 0 || height <= 0) return result;
    std::string folder = FolderPath(gTempParID);
    if (folder.empty()) folder = "/tmp";
    std::string tmpl = folder + "/povray-XXXXXX";
    if (!mkdtemp(tmpl.data())) return result;
    const std::string dir = tmpl;
    char *absolute = realpath(scenePath.c_str(), nullptr);
    if (!absolute) return result;
    const std::string scene = absolute;
    std::free(absolute);
    if (symlink(scene.c_str(), (dir + "/scene.pov").c_str()) != 0) return result;

    result.log = dir + "/povray.log";
    SpawnOptions options;
    options.wait = false;
    options.workingDirectory = dir;
    options.stdoutPath = result.log;
    long child = 0;
    if (!StartChildProgram(PovRayArguments(program, width, height, antialias), options, &child))
        return result;
    result.started = true;
    LongJob job(32);
    f64 done = 0, total = 0;
    for (u32 polls = 0;;) {
        int status = -1;
        const int state = PollChildProgram(child, &status);
        if (state != 0) {
            result.exitStatus = state == 1 ? status : -1;
            break;
        }
        // The log is read about every quarter of a second for the bar.
        if (polls++ % 25 == 0 && !RenderedPixels(result.log, &done, &total)) total = 0;
        if (job.Cancelled(total, done)) {
            StopChildProgram(child);
            result.cancelled = true;
            break;
        }
        // The headless clock only moves on: the real wait keeps the loop from spinning.
        usleep(10000);
        Delay(1);
    }
    job.End();
    const std::string image = dir + "/scene.png";
    if (!result.cancelled && result.exitStatus == 0 && access(image.c_str(), R_OK) == 0)
        result.image = image;
    return result;
}

namespace {

// The message of a run that made no picture (nothing for a cancelled one); false then.
bool RunReported(const PovRenderResult &r) {
    if (!r.started) {
        ShowMessage("system command failed: can't launch POV-Ray ", 0);
        return false;
    }
    if (r.cancelled) return false;
    if (r.image.empty()) {
        const std::string text = "POV-Ray stopped with exit status " +
                                 std::to_string(r.exitStatus) + ": " + LastLines(r.log, 3);
        ShowMessage(text.c_str(), 0);
        return false;
    }
    return true;
}

// The stereo pair: the scene written again for each eye (the camera turned by half the
// stereo angle, Q3DviewKind 0 and 2) beside the scene, both rendered, and the two pictures
// joined side by side (left eye on the left) into "stereo.png" beside the right eye's.
std::string RenderStereoPair(const std::string &scenePath) {
    std::string base = scenePath;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".pov") == 0)
        base.resize(base.size() - 4);
    const i16 savedKind = Q3DviewKind;
    std::string images[2];
    for (int eye = 0; eye < 2; ++eye) {
        const std::string path = base + (eye == 0 ? "_left.pov" : "_right.pov");
        char buf[kPathMax];
        if (!PathFitsOrSay(path, true)) return "";
        std::snprintf(buf, sizeof buf, "%s", path.c_str());
        Q3DviewKind = eye == 0 ? 0 : 2;
        // The eyes' scene names are the program's, beside the scene the user named.
        const u32 written = CreatePOV_Molec(buf, gPovSgiWidth, gPovSgiHeight, true);
        Q3DviewKind = savedKind;
        if (written != 0) return "";
        const PovRenderResult r =
            RenderPovScene(path, gPovSgiWidth, gPovSgiHeight, gPovSgiAntialias != 0);
        if (!RunReported(r)) return "";
        images[eye] = r.image;
    }
    std::vector<u8> data[2], rgb[2];
    i32 w[2] = {0, 0}, h[2] = {0, 0};
    // A picture that cannot be joined is said, with its name and why.
    const auto cannotJoin = [](const std::string &image, const std::string &why) {
        ShowMessage(FileNote("Cannot join the stereo pair: the picture", image, why).c_str(), 0);
        return std::string();
    };
    for (int eye = 0; eye < 2; ++eye) {
        std::string why;
        if (!ReadWholeFile(images[eye], &data[eye], &why)) return cannotJoin(images[eye], why);
        if (!DecodePNG(data[eye], &rgb[eye], &w[eye], &h[eye]))
            return cannotJoin(images[eye], "it is not a PNG image");
    }
    if (w[0] != w[1] || h[0] != h[1])
        return cannotJoin(images[1], "it is " + std::to_string(w[1]) + " x " +
                                         std::to_string(h[1]) + " pixels, the left eye's " +
                                         std::to_string(w[0]) + " x " + std::to_string(h[0]));
    const size_t row = static_cast<size_t>(w[0]) * 3;
    std::vector<u8> pair(2 * row * h[0]);
    for (i32 v = 0; v < h[0]; ++v) {
        std::memcpy(pair.data() + 2 * row * v, rgb[0].data() + row * v, row);
        std::memcpy(pair.data() + 2 * row * v + row, rgb[1].data() + row * v, row);
    }
    std::vector<u8> png;
    const std::string out = images[1].substr(0, images[1].rfind('/') + 1) + "stereo.png";
    errno = 0;
    if (!EncodePNG(pair.data(), 2 * w[0], h[0], {{"Software", "Ormex"}}, &png) ||
        !WriteFileAtomically(out, png.data(), png.size())) {
        ReportFailedWrite(FileNote("Cannot create file", out, errno).c_str());
        return "";
    }
    return out;
}

} // namespace

u32 DoLaunchCommandLinePov(const char *scenePath) {
    if (!scenePath || !*scenePath) return 1;
    if (NoPovRayInstalled()) return 1;
    std::string picture;
    if (gPovSgiStereo) {
        picture = RenderStereoPair(scenePath);
    } else {
        const PovRenderResult r =
            RenderPovScene(scenePath, gPovSgiWidth, gPovSgiHeight, gPovSgiAntialias != 0);
        if (RunReported(r)) picture = r.image;
    }
    if (picture.empty()) return 1;
    OpenInDesktop(picture);
    return 0;
}

u32 DoOpenPOV(const char *path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0) {
        // The scene is named, with the system's reason.
        ShowMessage(FileNote("Problem spawning POV", path ? path : "", errno).c_str(), 0);
        return 1;
    }
    OpenInDesktop(path);
    return 0;
}

} // namespace ormex
