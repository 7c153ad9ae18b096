// The page around the game: reads the address's options, downloads the module and the packed assets with a
// progress bar, then starts cascade.js; shows the full-screen button and the note when the game has ended.
// Options in the address mirror the desktop command line: ?seed=7&scene=Game-Portrait&driver=1 is
// --seed 7 --scene Game-Portrait --driver. Only these four are taken: anyone can send a link, and the
// options that name a server or a link (backend-url, privacy-url, ...) would hand the player's sign-in or
// taps to whoever wrote it. The backend is always the page's own origin.
(function() {
  "use strict";
  var script = document.currentScript;
  var loading = document.getElementById("loading");
  var progress = document.getElementById("progress");
  var status = document.getElementById("status");
  var valued = {seed: "--seed", scene: "--scene"};
  var switches = {driver: "--driver", verbose: "--verbose"};
  var has = function(table, key) {
    return Object.prototype.hasOwnProperty.call(table, key);
  };

  // The command line for the address, or null (with the loading screen saying why) for an option it refuses.
  function commandLine() {
    var backend = location.origin;
    var args = ["--data-dir", "/data", "--assets", "/assets", "--backend-url", backend,
                "--location-url", backend + "/location", "--flag-url", backend + "/flags/"];
    var refused = null;
    new URLSearchParams(location.search).forEach(function(value, key) {
      if (has(switches, key)) {
        if (value !== "0" && value !== "false") args.push(switches[key]);
      } else if (has(valued, key)) {
        args.push(valued[key], value);
      } else if (refused === null) {
        refused = key;
      }
    });
    if (refused === null) return args;
    fail("The address option \"" + refused + "\" is not one the page takes (seed, scene, driver, verbose).");
    return null;
  }

  // Downloads a file whole, reporting each piece's bytes as they arrive.
  function download(url, onBytes) {
    return fetch(url).then(function(response) {
      if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(buffer) {
          onBytes(buffer.byteLength);
          return buffer;
        });
      }
      var reader = response.body.getReader();
      var pieces = [];
      var size = 0;
      var pump = function() {
        return reader.read().then(function(piece) {
          if (piece.done) {
            var whole = new Uint8Array(size);
            var at = 0;
            pieces.forEach(function(p) {
              whole.set(p, at);
              at += p.length;
            });
            return whole.buffer;
          }
          pieces.push(piece.value);
          size += piece.value.length;
          onBytes(piece.value.length);
          return pump();
        });
      };
      return pump();
    });
  }

  function fail(text) {
    loading.hidden = false;
    progress.style.width = "0";
    status.textContent = text;
  }

  var total = Number(script.dataset.wasmBytes) + Number(script.dataset.dataBytes);
  var received = 0;
  function advance(bytes) {
    received += bytes;
    progress.style.width = Math.min(100, (100 * received) / total).toFixed(1) + "%";
  }

  var args = commandLine();
  if (!args) return;
  var errors = [];
  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    print: function(text) {
      console.log(text);
    },
    printErr: function(text) {
      console.warn(text);
      errors.push(text);
    },
  };

  window.addEventListener("cascade-ready", function() {
    loading.hidden = true;
    Module.canvas.focus();
  });
  window.addEventListener("cascade-failed", function() {
    // The line that says why: a command-line error ("cascade: ...") or a start-up error ("Error: ...").
    var why = errors.filter(function(line) {
      return /^(cascade|Error): /.test(line);
    });
    fail("Cascade could not start. " + (why.length ? why[why.length - 1] : ""));
  });
  window.addEventListener("cascade-ended", function() {
    document.getElementById("ended").hidden = false;
    fullscreen.hidden = true;
  });
  document.getElementById("again").addEventListener("click", function() {
    location.reload();
  });

  var fullscreen = document.getElementById("fullscreen");
  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener("click", function() {
      document.documentElement.requestFullscreen({navigationUI: "hide"}).catch(function() {});
    });
    document.addEventListener("fullscreenchange", function() {
      fullscreen.hidden = !!document.fullscreenElement;
    });
  }
  // The keyboard field (Browser::showKeyboard): what is typed into it goes to the game's focused text field
  // as TextInput events, and none of its keys reach the game as keys. It always holds one character, so a
  // backspace arrives even when nothing else is in it.
  var keyboard = document.getElementById("keyboard");
  var kind = {text: 0, backspace: 1, del: 2, left: 3, right: 4, home: 5, end: 6, submit: 7};
  var keep = " ";
  var typed = function(k, text) {
    if (globalThis.cascadeReady)
      Module.ccall("cascade_keyboard", null, ["number", "string"], [k, text || ""]);
  };
  var editingKeys = {Delete: kind.del, ArrowLeft: kind.left, ArrowRight: kind.right, Home: kind.home,
                     End: kind.end, Enter: kind.submit};
  keyboard.value = keep;
  ["keydown", "keypress", "keyup"].forEach(function(type) {
    keyboard.addEventListener(type, function(event) {
      event.stopPropagation();
      if (type !== "keydown") return;
      if (event.key === "Escape") {
        event.preventDefault();
        if (Module._cascade_back) Module._cascade_back();
      } else if (Object.prototype.hasOwnProperty.call(editingKeys, event.key)) {
        event.preventDefault();
        typed(editingKeys[event.key]);
      }
    });
  });
  var takeTyped = function() {
    var value = keyboard.value;
    if (value.length < keep.length) typed(kind.backspace);
    else if (value.slice(0, keep.length) === keep) typed(kind.text, value.slice(keep.length));
    else typed(kind.text, value);
    keyboard.value = keep;
  };
  keyboard.addEventListener("input", function(event) {
    if (!event.isComposing) takeTyped();
  });
  keyboard.addEventListener("compositionend", takeTyped);
  // The keyboard closed by the device (not by the game) ends the editing, as the back key does.
  keyboard.addEventListener("blur", function() {
    if (keyboard.dataset.active) {
      keyboard.dataset.active = "";
      typed(kind.submit);
    }
  });

  // A long press shows no menu over the table.
  Module.canvas.addEventListener("contextmenu", function(event) {
    event.preventDefault();
  });

  Promise.all([download("cascade.wasm", advance), download("cascade.data", advance)])
    .then(function(files) {
      Module.wasmBinary = files[0];
      Module.getPreloadedPackage = function() {
        return files[1];
      };
      status.textContent = "Starting…";
      var module = document.createElement("script");
      module.src = "cascade.js";
      module.onerror = function() {
        fail("cascade.js could not be loaded.");
      };
      document.body.appendChild(module);
    })
    .catch(function(error) {
      fail("Cascade could not be downloaded: " + error.message);
    });
})();
