// End of cascade.js: the page's side of the game. globalThis.cascadeDriver(line) hands one driver command
// line to the game (with ?driver=1 in the address) and returns its one answer line, or a Promise of it for
// wait_online, which waits for web answers the browser can only deliver between commands. The browser's back
// gesture is the game's back key, the first touch starts the sound, and the page saves and keeps its data
// whenever it is hidden or left.
(function() {
  function send(line) {
    return Module.ccall("cascade_driver", "string", ["string"], [line]);
  }

  function waitOnline(command) {
    var seconds = command.seconds === undefined ? 10 : command.seconds;
    if (typeof seconds !== "number" || !(seconds >= 0 && seconds <= 120))
      return Promise.resolve(JSON.stringify({ok: false, error: "\"seconds\" must be a number from 0 to 120"}));
    var deadline = performance.now() + seconds * 1000;
    var busy = function() {
      return JSON.parse(send('{"cmd":"online_busy"}')).busy;
    };
    return new Promise(function(resolve) {
      var poll = function() {
        var stillBusy = busy();
        if (stillBusy && performance.now() < deadline) {
          send('{"cmd":"frames","n":1}');
          setTimeout(poll, 2);
          return;
        }
        // One more frame runs what the last answers handed over, as on the desktop.
        send('{"cmd":"frames","n":1}');
        resolve(JSON.stringify({ok: true, idle: !stillBusy}));
      };
      poll();
    });
  }

  globalThis.cascadeDriver = function(line) {
    if (!runtimeInitialized || !globalThis.cascadeReady)
      return JSON.stringify({ok: false, error: "the game is still loading (wait for cascadeReady)"});
    var command = null;
    try {
      command = JSON.parse(line);
    } catch (e) {
    }
    if (command && command.cmd === "wait_online") return waitOnline(command);
    return send(String(line));
  };

  // The back gesture leaves the extra history entry kept here; it is put back at once and the game gets its
  // back key.
  history.pushState({cascade: true}, "");
  window.addEventListener("popstate", function() {
    history.pushState({cascade: true}, "");
    if (runtimeInitialized) Module._cascade_back();
  });

  // Browsers start sound only from an event that counts as the user's action (a touch's end, a click, a key);
  // SDL tries at the first touch's start, which a phone does not count. Each of these tries again until the
  // sound runs.
  var startSound = function() {
    var sound = Module.SDL2 && Module.SDL2.audioContext;
    if (sound && sound.state === "suspended") sound.resume();
  };
  ["touchend", "pointerup", "click", "keydown"].forEach(function(type) {
    window.addEventListener(type, startSound, true);
  });

  var hidden = function() {
    if (runtimeInitialized) Module._cascade_page_hidden();
  };
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "hidden") hidden();
  });
  window.addEventListener("pagehide", hidden);

  addOnPostRun(function() {
    if (EXITSTATUS) window.dispatchEvent(new CustomEvent("cascade-failed", {detail: EXITSTATUS}));
  });
})();
