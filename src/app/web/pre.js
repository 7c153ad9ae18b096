// Start of cascade.js: the data folder. It lives in memory at /data, an IDBFS mount, and is kept in IndexedDB
// for the origin. Copying it there takes several turns of the event loop, so a reload or a closed tab can cut
// the copy of the last save short; each save therefore also writes the settings store's file into
// localStorage at once (one setItem, which either happens whole or not at all), as the page's journal.
//
// Every save has a generation number, written into the folder (/data/generation) beside the store, so an
// IndexedDB copy holds the number of the state it kept. The journal holds the number of its own image; once a
// copy of that generation (or a later one) is committed, the journal is dropped. At the start the newer of the
// two wins: a journal that is not newer than the IndexedDB copy is ignored and removed.
//
// Before main() runs, the folder is read back from IndexedDB, then from the journal when that is newer, so the
// settings store opens with what the last visit saved. Without IndexedDB (a private window in some browsers)
// the game runs with a store that lasts as long as the page; without localStorage (or when it is full) a save
// is kept by the copy alone.
Module.cascadeData = (function() {
  var journalKey = "cascade-data-journal";
  var generationFile = "/data/generation";
  var generation = 0;
  var copying = false;
  var copyAgain = false;
  var journalFailed = false;  // said once until a journal is written again

  var storage = function() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // refused by the browser's settings
    }
  };

  var readGeneration = function() {
    try {
      var n = Number(FS.readFile(generationFile, {encoding: "utf8"}));
      return Number.isSafeInteger(n) && n > 0 ? n : 0;
    } catch (e) {
      return 0;  // a folder kept before generations were numbered, or none yet
    }
  };

  // The journal is one string: "GENERATION PATH BASE64", the number first so that it is read without decoding
  // the image.
  var journalGeneration = function(text) {
    var n = Number(text.slice(0, text.indexOf(" ")));
    return Number.isSafeInteger(n) && n > 0 ? n : 0;
  };

  var encode = function(bytes) {
    var chunks = [];
    for (var i = 0; i < bytes.length; i += 0x8000)
      chunks.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(chunks.join(""));
  };

  var decode = function(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  var dropJournalUpTo = function(committed) {
    var store = storage();
    try {
      var text = store && store.getItem(journalKey);
      if (text && journalGeneration(text) <= committed) store.removeItem(journalKey);
    } catch (e) {
    }
  };

  // One copy at a time: a request during a copy marks one more to follow, which then takes everything. A copy
  // that succeeds holds at least the generation numbered before it started.
  var copy = function() {
    if (copying) {
      copyAgain = true;
      return;
    }
    copying = true;
    copyAgain = false;
    var started = generation;
    FS.syncfs(false, function(error) {
      copying = false;
      if (error)
        console.warn("Cascade: the data folder could not be kept in IndexedDB: " + error);
      else
        dropJournalUpTo(started);
      if (copyAgain) copy();
    });
  };

  // Reads the folder back from IndexedDB, then applies the journal when it is newer, and copies that to
  // IndexedDB, which drops the journal.
  var restore = function(done) {
    FS.syncfs(true, function(error) {
      if (error) console.warn("Cascade: the kept data could not be read back: " + error);
      generation = readGeneration();
      var store = storage();
      var text = null;
      try {
        text = store && store.getItem(journalKey);
      } catch (e) {
      }
      if (text) {
        var kept = journalGeneration(text);
        var pathStart = text.indexOf(" ") + 1;
        var pathEnd = text.indexOf(" ", pathStart);
        var path = text.slice(pathStart, pathEnd);
        if (kept <= generation) {
          dropJournalUpTo(generation);
        } else if (pathEnd > 0 && path.startsWith("/data/") && path.indexOf("/..") < 0) {
          try {
            FS.writeFile(path, decode(text.slice(pathEnd + 1)));
            FS.writeFile(generationFile, String(kept));
            generation = kept;
            copy();
          } catch (e) {
            console.warn("Cascade: the page's journal could not be read back: " + e);
          }
        }
      }
      done();
    });
  };

  return {
    restore: restore,

    // Numbers a new generation, journals `path` (the file just saved, or "" for none) and starts the copy.
    // Answers false when the journal could not be written (localStorage full or refused): the copy alone
    // keeps the save then.
    persist: function(path) {
      ++generation;
      var journalled = true;
      try {
        FS.writeFile(generationFile, String(generation));
        if (path) {
          var store = storage();
          if (!store) throw new Error("no localStorage");
          store.setItem(journalKey, generation + " " + path + " " + encode(FS.readFile(path)));
        }
      } catch (e) {
        if (!journalFailed) console.warn("Cascade: the save could not be journalled in localStorage: " + e);
        journalled = false;
      }
      journalFailed = !journalled;
      copy();
      return journalled;
    },

    // Whether a copy to IndexedDB is under way (for tests that wait for it).
    copying: function() {
      return copying;
    },
  };
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("cascade-data");
  Module.cascadeData.restore(function() {
    removeRunDependency("cascade-data");
  });
});
