"""analysis.py - one analysis being written: its names and declarations,
its statements in their groups, its data, and the text of its declarations."""

from .text import Names, number, signed, word


class Parameter:
    def __init__(self, name, true, start):
        self.name = name
        self.true = true
        self.start = start


class Analysis:
    def __init__(self, rng, stem):
        self.rng = rng
        self.stem = stem
        self.names = Names(rng)
        self.inputs = []          # input variables, in the order of the data columns
        self.dependent = None     # the name left of "=" in FUNCTION, or None
        self.model_inputs = []    # the independent variables the model reads
        self.params = []
        self.work = []            # (name, initial value or None): the model's own work variables
        self.scratch = []         # (name, initial value or None): work variables for the scratch statements
        self.counters = []        # loop counters
        self.arrays = []          # (name, dims, initial values or None)
        self.constant_arrays = []
        self.constants = []       # (name, value)
        self.special_outputs = False   # $OBS, $PREDICTED and $RESIDUAL are declared
        self.radians = False      # the angle type the model needs
        self.angle_fixed = False
        self.minimization = False
        self.rows = []            # observations, one list of values per record, in column order
        self.iterations = None
        self.sweep_points = 1
        self.program_before = []  # model program statements before the FUNCTION statement
        self.model_statement = ""
        self.program_after = []
        self.printf_counter = None
        self.files = {}           # companion files: name -> text
        self.observed = None      # the input variable that holds the observed values
        self.model_branches = None  # (IF head, model, ELSE head, model): two FUNCTION statements
        self.weighted = None      # (work variable, weight variable) of a weighted fit
        self.model_counters = []  # loop counters of the model's own loops
        self.data_skip = 0        # heading lines before the records
        self.decl_end = 0         # index of the first statement after the declarations

    # Declarations ---------------------------------------------------------------
    def add_input(self, role="input"):
        name = self.names.fresh(role)
        self.inputs.append(name)
        return name

    def add_param(self, true, start=None, role="parameter"):
        if start is None:
            start = true
        p = Parameter(self.names.fresh(role), true, start)
        self.params.append(p)
        return p.name

    def add_work(self, init=None, role="work"):
        name = self.names.fresh(role)
        self.work.append((name, init))
        return name

    def add_scratch(self, init=None):
        name = self.names.fresh("work")
        self.scratch.append((name, init))
        return name

    def add_array(self, dims, init=None, constant=False):
        name = self.names.fresh("array")
        (self.constant_arrays if constant else self.arrays).append((name, dims, init))
        return name

    def add_constant(self, value):
        name = self.names.fresh("constant")
        self.constants.append((name, value))
        return name

    # Text of the declarations ---------------------------------------------------
    def declare_inputs(self):
        rng = self.rng
        if not self.inputs:
            return []
        keyword = lambda: word(rng, rng.choice(["variables", "variables", "var", "variable"]))
        if len(self.inputs) > 1 and rng.random() < 0.2:
            cut = rng.randint(1, len(self.inputs) - 1)
            groups = [self.inputs[:cut], self.inputs[cut:]]
        else:
            groups = [self.inputs]
        return [f"{keyword()} {', '.join(g)};" for g in groups]

    def declare_params(self):
        rng = self.rng
        items = []
        for p in self.params:
            if p.start == 1 and rng.random() < 0.5:
                items.append(p.name)
            elif rng.random() < 0.1 and p.start != 0:
                items.append(f"{p.name} = {signed(rng, p.start * 2)} / 2")
            else:
                items.append(f"{p.name} = {signed(rng, p.start)}")
        keyword = lambda: word(rng, rng.choice(["parameters", "parameter"]))
        bare = all("=" not in i for i in items)
        sep = " " if bare and rng.random() < 0.5 else ", "
        if len(items) > 2 and rng.random() < 0.25:
            return [f"{keyword()} {sep.join(items[:1])};", f"{keyword()} {sep.join(items[1:])};"]
        return [f"{keyword()} {sep.join(items)};"]

    def declare_doubles(self):
        rng = self.rng
        items = []
        for name, init in self.work + self.scratch:
            items.append(name if init is None else f"{name} = {signed(rng, init)}")
        items += self.counters
        for name, dims, init in self.arrays:
            items.append(array_item(rng, name, dims, init))
        if self.special_outputs:
            items += ["$OBS", "$PREDICTED", "$RESIDUAL"]
        if not items:
            return []
        rng.shuffle(items)
        out = []
        while items:
            take = rng.randint(1, len(items))
            out.append(f"{word(rng, 'double')} {', '.join(items[:take])};")
            items = items[take:]
        return out

    def declare_constants(self):
        rng = self.rng
        items = [f"{name} = {signed(rng, value)}" for name, value in self.constants]
        items += [array_item(rng, name, dims, init) for name, dims, init in self.constant_arrays]
        return [f"{word(rng, 'constant')} {item};" for item in items]


def array_item(rng, name, dims, init):
    text = f"{name}[{', '.join(str(d) for d in dims)}]"
    if init is not None:
        values = ", ".join(number(rng, v) for v in init)
        text += f" = {{{values}}}" if len(init) > 1 or rng.random() < 0.5 else f" = {values}"
    return text
