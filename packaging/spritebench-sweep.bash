# Bash completion for spritebench-sweep: subcommands, options, and the values
# of the matrix's axes (each item of a comma-separated list, and each flag of
# a '+' set). Needs nothing from the bash-completion package.

_spritebench_sweep_values()
{
    # Completes the last item of a comma list (and of a '+' set when the
    # separators given include '+') against the words in $2.
    local current=$1 words=$2 separators=$3
    local head=${current%[$separators]*}
    local tail=${current##*[$separators]}
    if [[ $head == "$current" ]]; then
        head=""
    else
        head=${current:0:${#head}+1}
    fi
    local word
    COMPREPLY=()
    for word in $(compgen -W "$words" -- "$tail"); do
        COMPREPLY+=("$head$word")
    done
    compopt -o nospace 2>/dev/null
}

_spritebench_sweep()
{
    local sweep_options="-h --help --version -d --depths -n --counts -f --flags -s --sizes
        --drivers -r --runtimes -t --time --runs --warmups --timeout --startup-timeout --seed --sequential
        -o --output --force --benchmark --program --input --image --cpus --probe --frame-times --placement-seed --trace
        --stutter-ms --until --max-time --frames --counted --native-profile --warmup-frames --cache-i1 --cache-d1 --cache-ll
        --count-threads --profile-functions --cost-model -j --jobs --shard --env"
    local compare_options="-h --help --by --baseline --noise --drift --json --markdown --html --fail-if-slower
        --fail-if-inconclusive --measure --changed-functions"
    local validate_options="-h --help -d --depths -n --counts -f --flags -s --sizes --drivers -r --runtimes
        -t --time --timeout --startup-timeout -o --output --force --benchmark --image --probe --frames --placement-seed --program --input"
    local frames_options="-h --help -o --output"
    local merge_options="-h --help -o --output --force"
    local calibrate_options="-h --help -d --depths -n --counts -f --flags -s --sizes --drivers -r --runtimes
        -t --time --timeout --startup-timeout -o --output --force --benchmark --image --probe --runs --warmups
        --cpus --frames -j --jobs --model --refit"
    local subcommands="compare validate frames history merge calibrate"
    local history_actions="add show export report check accept"

    local cword=$COMP_CWORD
    local current=${COMP_WORDS[cword]}
    local previous=${COMP_WORDS[cword-1]}
    # "--option=value": bash splits at '=', so the option is two words back.
    if [[ $current == "=" ]]; then
        current=""
        previous=${COMP_WORDS[cword-1]}
    elif [[ $previous == "=" ]]; then
        previous=${COMP_WORDS[cword-2]}
    fi

    local subcommand="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${COMP_WORDS[i]} == compare || ${COMP_WORDS[i]} == validate || ${COMP_WORDS[i]} == frames ||
              ${COMP_WORDS[i]} == history || ${COMP_WORDS[i]} == merge || ${COMP_WORDS[i]} == calibrate ]]; then
            subcommand=${COMP_WORDS[i]}
            break
        fi
    done

    if [[ $subcommand == merge ]]; then
        if [[ $current == -* ]]; then
            COMPREPLY=($(compgen -W "$merge_options" -- "$current"))
        else
            COMPREPLY=($(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
        fi
        return
    fi

    if [[ $subcommand == history ]]; then
        local action="" j
        for ((j = i + 1; j < cword; j++)); do
            if [[ " $history_actions " == *" ${COMP_WORDS[j]} "* ]]; then
                action=${COMP_WORDS[j]}
                break
            fi
        done
        case $previous in
            --store | --json | --csv)
                COMPREPLY=($(compgen -f -- "$current"))
                compopt -o filenames 2>/dev/null
                return ;;
            -o | --output)
                COMPREPLY=($(compgen -d -- "$current"))
                compopt -o filenames 2>/dev/null
                return ;;
            --fail-if-slower) COMPREPLY=($(compgen -W "0 1 2 5 10" -- "$current")); return ;;
            --commit | --label | --reference | --cell | --measure | --drift) return ;;
        esac
        local options="-h --help"
        case $action in
            add) options="-h --help --store --commit --label --reference --check --fail-if-slower --drift --pass-first-entries" ;;
            show) options="-h --help --store --cell --measure" ;;
            export) options="-h --help --store --cell --measure --json --csv" ;;
            report) options="-h --help --store --cell --measure -o --output --fail-if-slower" ;;
            check) options="-h --help --store --cell --measure --fail-if-slower --drift --pass-first-entries" ;;
            accept) options="-h --help --store --cell --measure" ;;
        esac
        if [[ $current == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$current"))
        elif [[ -z $action ]]; then
            COMPREPLY=($(compgen -W "$history_actions" -- "$current"))
        elif [[ $action == add ]]; then
            COMPREPLY=($(compgen -f -X '!*.json' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
        fi
        return
    fi

    if [[ $subcommand == compare ]]; then
        case $previous in
            --fail-if-slower) COMPREPLY=($(compgen -W "1 2 5 10" -- "$current")); return ;;
            --by) COMPREPLY=($(compgen -W "benchmark image runtime driver size depth flags sprites" -- "$current")); return ;;
            --measure)
                # The sweep's own table of measures, so that the list cannot drift.
                COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" --list-measures 2>/dev/null)" -- "$current"))
                return ;;
            --baseline | --noise | --drift | --changed-functions) return ;;
            --json | --markdown | --html)
                COMPREPLY=($(compgen -f -- "$current"))
                compopt -o filenames 2>/dev/null
                return ;;
        esac
        if [[ $current == -* ]]; then
            COMPREPLY=($(compgen -W "$compare_options" -- "$current"))
        else
            COMPREPLY=($(compgen -f -X '!*.json' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
        fi
        return
    fi

    if [[ $subcommand == frames ]]; then
        if [[ $current == -* ]]; then
            COMPREPLY=($(compgen -W "$frames_options" -- "$current"))
        else
            COMPREPLY=($(compgen -f -X '!*.sbf' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
        fi
        return
    fi

    case $previous in
        -d | --depths) _spritebench_sweep_values "$current" "8 15 16 24 32" ","; return ;;
        -n | --counts) _spritebench_sweep_values "$current" "0 1 10 100 1000 10000 100000" ","; return ;;
        -f | --flags)
            # After a '+' only the flags the set lacks; "none" stands alone.
            local set=${current##*,}
            if [[ $set == *+* ]]; then
                local flag left=""
                for flag in hw flip fast fullscreen; do
                    [[ +${set%+*}+ == *+$flag+* ]] || left="$left $flag"
                done
                _spritebench_sweep_values "$current" "$left" ",+"
            else
                _spritebench_sweep_values "$current" "none hw flip fast fullscreen" ",+"
            fi
            return ;;
        -s | --sizes)
            _spritebench_sweep_values "$current" "320x240 640x480 800x600 1024x768 1280x720 1920x1080" ","
            return ;;
        --drivers) _spritebench_sweep_values "$current" "dummy x11 xvfb" ","; return ;;
        -r | --runtimes)
            # "system", Debian's sdl12-compat where installed, or a directory
            # holding libSDL-1.2.so.0.
            local runtimes="system" compat
            for compat in /usr/lib/*/sdl12-compat; do
                [[ -e $compat/libSDL-1.2.so.0 ]] && runtimes="$runtimes sdl12-compat=$compat"
            done
            COMPREPLY=($(compgen -W "$runtimes" -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        -o | --output)
            COMPREPLY=($(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        --cpus) COMPREPLY=($(compgen -W "auto" -- "$current")); return ;;
        --program)
            # NAME=COMMAND: nothing to offer.
            return ;;
        --input)
            # FRAME:key=NAME or FRAME:click=XxY, comma-separated: nothing to offer.
            return ;;
        --benchmark)
            # PATH, or NAME=PATH.
            COMPREPLY=($(compgen -f -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        --image)
            # PATH, or NAME=PATH.
            COMPREPLY=($(compgen -f -X '!*.[bB][mM][pP]' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        --cost-model)
            COMPREPLY=($(compgen -f -X '!*.json' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        --probe)
            COMPREPLY=($(compgen -f -X '!*.so' -- "$current") $(compgen -d -- "$current"))
            compopt -o filenames 2>/dev/null
            return ;;
        --frames) _spritebench_sweep_values "$current" "1 2 10 100 1000" ","; return ;;
        --trace) COMPREPLY=($(compgen -W "slowest median 1" -- "$current")); return ;;
        --count-threads) COMPREPLY=($(compgen -W "main all" -- "$current")); return ;;
        --model) COMPREPLY=($(compgen -W "per_library per_call_depth" -- "$current")); return ;;
        --stutter-ms) COMPREPLY=($(compgen -W "5 10 20 33" -- "$current")); return ;;
        --until) COMPREPLY=($(compgen -W "1 2 5" -- "$current")); return ;;
        --max-time) COMPREPLY=($(compgen -W "300 600 1800" -- "$current")); return ;;
        --shard) COMPREPLY=($(compgen -W "1/2 2/2 1/4 2/4 3/4 4/4" -- "$current")); return ;;
        --env) COMPREPLY=($(compgen -v -- "$current")); return ;;
        -t | --time | --runs | --warmups | --timeout | --startup-timeout | --seed | --placement-seed | \
            --warmup-frames | --cache-i1 | --cache-d1 | --cache-ll | --profile-functions | -j | --jobs) return ;;
    esac

    if [[ $subcommand == validate ]]; then
        [[ $current == -* ]] && COMPREPLY=($(compgen -W "$validate_options" -- "$current"))
    elif [[ $subcommand == calibrate ]]; then
        [[ $current == -* ]] && COMPREPLY=($(compgen -W "$calibrate_options" -- "$current"))
    elif [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$sweep_options" -- "$current"))
    else
        COMPREPLY=($(compgen -W "$subcommands" -- "$current"))
    fi
}

complete -F _spritebench_sweep spritebench-sweep
